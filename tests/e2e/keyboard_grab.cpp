// keyboard_grab: holds an active grab of the keyboard, as another program's open menu does.
// Prints "grabbed" once the server has granted it, and lets go when its input ends.
#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

int main() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "keyboard_grab: no X display\n");
    return 1;
  }
  if (XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                    CurrentTime) != GrabSuccess) {
    std::fprintf(stderr, "keyboard_grab: the keyboard is grabbed already\n");
    return 1;
  }
  XSync(display, False);
  std::puts("grabbed");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
