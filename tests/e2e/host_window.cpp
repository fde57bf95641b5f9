// host_window [WIDTH HEIGHT [hidden]]: a stand-in for a screen-saver host's preview window.
// Prints the window's id, then destroys the window when it reads "destroy" on its input and ends
// when its input ends.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
  int width = argc > 2 ? std::atoi(argv[1]) : 152;
  int height = argc > 2 ? std::atoi(argv[2]) : 112;
  bool hidden = argc > 3 && std::strcmp(argv[3], "hidden") == 0;
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "host_window: no X display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  // A white host, so that a preview that does not cover it shows.
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 30, width, height,
                                      0, BlackPixel(display, screen), WhitePixel(display, screen));
  if (!hidden)
    XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "destroy" && window) {
      XDestroyWindow(display, window);
      XSync(display, False);
      window = 0;
      std::printf("destroyed\n");
      std::fflush(stdout);
    }
  }
  XCloseDisplay(display);
  return 0;
}
