/*
 * Drives input on the test X server: pointer and key gestures run xdotool through Run with the X
 * client environment, while SendKey, SendClick, RequestClose and DestroyWindow go straight to a
 * window over TestDisplay's connection and call XSync, so the server has processed them before the
 * call returns.
 */
#include "tests/support/gestures.h"

#include "tests/support/x_connection.h"

#include <stdexcept>

namespace support {
namespace {

void Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  const std::optional<int> code = Run(arguments, {.environment = XClientEnvironment()});
  // An empty optional also differs from 0, so a run that yields no exit code throws too.
  if (code != 0)
    throw std::runtime_error("xdotool " + arguments.at(1) + " failed");
}

bool PointerIsAt(int x, int y) {
  ::Display *display = TestDisplay();
  ::Window root = 0;
  ::Window child = 0;
  int rootX = -1;
  int rootY = -1;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  // rootX and rootY come back relative to the root window, that is, to the screen.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                &windowY, &buttons);
  return rootX == x && rootY == y;
}

} // namespace

void MovePointer(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  // A false from WaitUntil means the pointer never reached the point, so the move throws instead
  // of returning early.
  if (!WaitUntil([&] { return PointerIsAt(x, y); }))
    throw std::runtime_error("the pointer did not reach " + std::to_string(x) + ", " +
                             std::to_string(y));
}

void ClickInWindow(Window window, int x, int y) {
  // --window makes the coordinates relative to the window, and the click follows the move in the
  // same run.
  Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
           "click", "1"});
}

void TypeKeys(const std::vector<std::string> &keyNames) {
  // 20 ms between keys.
  std::vector<std::string> arguments = {"key", "--delay", "20"};
  arguments.insert(arguments.end(), keyNames.begin(), keyNames.end());
  Xdotool(arguments);
}

void SendKey(Window window, const std::string &keyName) {
  ::Display *display = TestDisplay();
  for (int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    // Name to keysym to keycode; an unknown name gives NoSymbol, which maps to keycode 0.
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keyName.c_str()));
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  XSync(display, False);
}

void SendClick(Window window, int x, int y) {
  ::Display *display = TestDisplay();
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    // The release carries Button1Mask because a button event's state reports the buttons held
    // before it.
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
  }
  XSync(display, False);
}

void RequestClose(Window window) {
  ::Display *display = TestDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // WM_PROTOCOLS carrying WM_DELETE_WINDOW in data.l[0], in format 32, is the ICCCM close request.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With NoEventMask and no propagation, the event goes to the client that made the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

void DestroyWindow(Window window) {
  XDestroyWindow(TestDisplay(), window);
  XSync(TestDisplay(), False);
}

} // namespace support
