#include "tests/support/x_server.h"

#include "tests/support/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {
namespace {

// Xvfb for the life of the test program (kept as it is when its last client goes, so a test
// between two programs never meets a server that is resetting): it reports the display it took on
// a pipe when it is ready to take clients.
class Xvfb {
public:
  Xvfb() {
    int pipe[2];
    if (::pipe(pipe) != 0)
      throw std::runtime_error("no pipe for Xvfb");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
      throw std::runtime_error("cannot fork for Xvfb");
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent)
        _exit(1);
      close(pipe[0]);
      const std::string fd = std::to_string(pipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-noreset",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(pipe[1]);
    std::string number;
    char c;
    while (read(pipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(pipe[0]);
    if (number.empty())
      throw std::runtime_error("Xvfb did not start (is it installed?)");
    name_ = ":" + number;
  }
  ~Xvfb() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string &Name() const { return name_; }

private:
  pid_t pid_ = -1;
  std::string name_;
};

// The private server's name, the server started on first call.
const std::string &ServerName() {
  static const std::string name = [] {
    const char *chosen = std::getenv("SAYLOOM_TEST_DISPLAY");
    if (chosen && *chosen)
      return std::string(chosen);
    static Xvfb server;
    return server.Name();
  }();
  return name;
}

// The test's own connection to the private server, for looking at windows.
class Connection {
public:
  Connection() : display_(XOpenDisplay(UsePrivateXServer().c_str())) {
    if (!display_)
      throw std::runtime_error("cannot open X display " + UsePrivateXServer());
    // Windows come and go under the test's eyes; asking about a gone one is no error here.
    XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
  }
  ~Connection() { XCloseDisplay(display_); }
  ::Display *display() const { return display_; }

private:
  ::Display *display_;
};

// A window's property of 32-bit items, empty when it has none of that type.
std::vector<unsigned long> Property(Window window, const char *name, Atom type) {
  const Atom atom = XInternAtom(TestDisplay(), name, False);
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char *data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(TestDisplay(), window, atom, 0, 64, False, type, &actualType, &format,
                         &count, &after, &data) == Success &&
      data && format == 32)
    items.assign(reinterpret_cast<unsigned long *>(data),
                 reinterpret_cast<unsigned long *>(data) + count);
  if (data)
    XFree(data);
  return items;
}

std::optional<long> WindowPid(Window window) {
  const Atom pidAtom = XInternAtom(TestDisplay(), "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char *data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(TestDisplay(), window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long *>(data);
  if (data)
    XFree(data);
  return pid;
}

} // namespace

::Display *TestDisplay() {
  static Connection connection;
  return connection.display();
}

const std::string &UsePrivateXServer() {
  const std::string &name = ServerName();
  setenv("DISPLAY", name.c_str(), 1);
  return name;
}

std::map<std::string, std::string> XClientEnvironment() {
  return {{"DISPLAY", UsePrivateXServer()}, {"QT_QPA_PLATFORM", "xcb"}};
}

Process StartXClient(const std::vector<std::string> &arguments, StartOptions options) {
  options.environment.merge(XClientEnvironment());
  return Start(arguments, options);
}

WindowState StateOf(Window window) {
  XWindowAttributes attributes{};
  WindowState state;
  state.exists = XGetWindowAttributes(TestDisplay(), window, &attributes) != 0;
  state.x = attributes.x;
  state.y = attributes.y;
  state.width = attributes.width;
  state.height = attributes.height;
  state.mapped = state.exists && attributes.map_state == IsViewable;
  return state;
}

WindowState ScreenSize() {
  WindowState screen;
  screen.width = DisplayWidth(TestDisplay(), DefaultScreen(TestDisplay()));
  screen.height = DisplayHeight(TestDisplay(), DefaultScreen(TestDisplay()));
  screen.mapped = screen.exists = true;
  return screen;
}

Window ScreenRoot() { return DefaultRootWindow(TestDisplay()); }

std::vector<Window> ChildrenOf(Window window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window *children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(TestDisplay(), window, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

Process StartWindowManager() {
  Process manager = StartXClient({"openbox"});
  const bool managing = WaitUntil(
      [] { return !Property(ScreenRoot(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); });
  if (!managing)
    throw std::runtime_error("openbox does not manage the screen (is it installed?)");
  return manager;
}

// A window manager's frames hold the top-level windows of programs: a window without an owning
// process is looked into.
std::vector<Window> VisibleWindowsOf(pid_t pid) {
  std::vector<Window> windows;
  std::vector<Window> unowned = ChildrenOf(DefaultRootWindow(TestDisplay()));
  while (!unowned.empty()) {
    const Window window = unowned.back();
    unowned.pop_back();
    const std::optional<long> owner = WindowPid(window);
    if (owner == pid && StateOf(window).mapped)
      windows.insert(windows.begin(), window);
    else if (!owner)
      for (Window child : ChildrenOf(window))
        unowned.push_back(child);
  }
  return windows;
}

WindowState PlaceOnScreen(Window window) {
  WindowState state = StateOf(window);
  ::Window child = 0;
  XTranslateCoordinates(TestDisplay(), window, ScreenRoot(), 0, 0, &state.x, &state.y, &child);
  return state;
}

Window FocusedWindow() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(TestDisplay(), &focus, &revert);
  return focus;
}

std::vector<unsigned long> CardinalProperty(Window window, const char *name) {
  return Property(window, name, XA_CARDINAL);
}

HeldInput InputHeldElsewhere() {
  ::Display *display = TestDisplay();
  const ::Window root = DefaultRootWindow(display);
  HeldInput held;
  const int keyboard =
      XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  held.keyboard = keyboard == AlreadyGrabbed || keyboard == GrabFrozen;
  if (keyboard == GrabSuccess)
    XUngrabKeyboard(display, CurrentTime);
  const int pointer = XGrabPointer(display, root, False, PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
  held.pointer = pointer == AlreadyGrabbed || pointer == GrabFrozen;
  if (pointer == GrabSuccess)
    XUngrabPointer(display, CurrentTime);
  XSync(display, False);
  return held;
}

bool IsDialog(Window window) {
  const std::vector<unsigned long> types = Property(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  const Atom dialog = XInternAtom(TestDisplay(), "_NET_WM_WINDOW_TYPE_DIALOG", False);
  return std::find(types.begin(), types.end(), dialog) != types.end();
}

FrameHints FrameHintsOf(Window window) {
  FrameHints hints;
  XSizeHints size{};
  long supplied = 0;
  if (XGetWMNormalHints(TestDisplay(), window, &size, &supplied)) {
    if (size.flags & PMinSize) {
      hints.minWidth = size.min_width;
      hints.minHeight = size.min_height;
    }
    if (size.flags & PMaxSize) {
      hints.maxWidth = size.max_width;
      hints.maxHeight = size.max_height;
    }
  }
  const Atom motif = XInternAtom(TestDisplay(), "_MOTIF_WM_HINTS", False);
  const std::vector<unsigned long> items = Property(window, "_MOTIF_WM_HINTS", motif);
  constexpr unsigned long kFunctions = 1;
  constexpr unsigned long kDecorations = 2;
  if (items.size() >= 3 && (items[0] & kFunctions))
    hints.functions = items[1];
  if (items.size() >= 3 && (items[0] & kDecorations))
    hints.decorations = items[2];
  return hints;
}

std::optional<Window> WaitForWindowOf(pid_t pid, std::chrono::milliseconds deadline) {
  std::optional<Window> shown;
  WaitUntil(
      [&] {
        const std::vector<Window> windows = VisibleWindowsOf(pid);
        if (!windows.empty())
          shown = windows.front();
        return shown.has_value();
      },
      deadline);
  return shown;
}

QImage Screenshot(Window window) {
  const WindowState state = StateOf(window);
  return Screenshot(window, state.width, state.height);
}

QImage Screenshot(Window window, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::black);
  XImage *shot = XGetImage(TestDisplay(), window, 0, 0, width, height, AllPlanes, ZPixmap);
  for (int y = 0; shot && y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(shot, x, y)) | 0xFF000000u);
  if (shot)
    XDestroyImage(shot);
  return picture;
}

bool WaitForNewPictures(Window window, int count, std::chrono::milliseconds deadline) {
  QImage last = Screenshot(window);
  int changes = 0;
  WaitUntil(
      [&] {
        if (!StateOf(window).mapped)
          return true;
        QImage now = Screenshot(window);
        changes += now != last;
        last = std::move(now);
        return changes >= count;
      },
      deadline);
  return changes >= count;
}

} // namespace support
