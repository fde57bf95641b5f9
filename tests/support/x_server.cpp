#include "tests/support/x_server.h"

#include "tests/support/x_connection.h"

#include "tests/support/files.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {
namespace {

// An X server for the life of the test program (kept as it is when its last client goes, so a test
// between two programs never meets a server that is resetting): it reports the display it took on
// a pipe when it is ready to take clients. Its name is empty when it did not start. A server that
// keeps a log file of its own says nothing on the test's output (`silent`).
class PrivateServer {
public:
  explicit PrivateServer(std::vector<std::string> arguments, bool silent = false) {
    int pipe[2];
    if (::pipe(pipe) != 0)
      throw std::runtime_error("no pipe for " + arguments.front());
    arguments.insert(arguments.begin() + 1, {"-displayfd", std::to_string(pipe[1])});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
      throw std::runtime_error("cannot fork for " + arguments.front());
    if (pid_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent)
        _exit(1);
      close(pipe[0]);
      if (silent) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipe[1]);
    std::string number;
    char c;
    while (read(pipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(pipe[0]);
    if (!number.empty())
      name_ = ":" + number;
  }
  ~PrivateServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateServer(const PrivateServer &) = delete;
  PrivateServer &operator=(const PrivateServer &) = delete;
  const std::string &Name() const { return name_; }

private:
  pid_t pid_ = -1;
  std::string name_;
};

const std::string &OneScreenServerName() {
  static const PrivateServer server(
      {"Xvfb", "-screen", "0", "1024x768x24", "-noreset", "-nolisten", "tcp"});
  if (server.Name().empty())
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  return server.Name();
}

// Xorg's dummy video driver has several outputs; the first two are given a monitor each, side by
// side. No input devices: xdotool's input comes through the server's test extension.
std::string TwoMonitorConfiguration() {
  return R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
  Option "Monitor-DUMMY0" "primary"
  Option "Monitor-DUMMY1" "second"
EndSection
Section "Monitor"
  Identifier "primary"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "PreferredMode" "1920x1080"
  Option "Primary" "true"
EndSection
Section "Monitor"
  Identifier "second"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "PreferredMode" "1280x1024"
  Option "RightOf" "primary"
  Option "Enable" "true"
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "primary"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1080
  EndSubSection
EndSection
)";
}

// The monitors the server reports, primary first.
std::vector<QRect> MonitorsOf(const std::string &name) {
  ::Display *display = XOpenDisplay(name.c_str());
  std::vector<QRect> monitors;
  if (!display)
    return monitors;
  int count = 0;
  XRRMonitorInfo *info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  for (int i = 0; i < count; ++i) {
    const QRect monitor(info[i].x, info[i].y, info[i].width, info[i].height);
    monitors.insert(info[i].primary ? monitors.begin() : monitors.end(), monitor);
  }
  XRRFreeMonitors(info);
  XCloseDisplay(display);
  return monitors;
}

std::string ErrorLinesOf(const std::filesystem::path &log) {
  std::ifstream file(log);
  std::string errors;
  for (std::string line; std::getline(file, line);)
    if (line.find("(EE)") != std::string::npos)
      errors += line + "\n";
  return errors;
}

const std::string &TwoMonitorServerName() {
  static const std::filesystem::path folder = FreshFolder("two_monitor_server");
  static const PrivateServer server = [] {
    std::filesystem::create_directories(folder / "xorg.conf.d");
    std::ofstream(folder / "xorg.conf") << TwoMonitorConfiguration();
    return PrivateServer({"Xorg", "-config", (folder / "xorg.conf").string(), "-configdir",
                          (folder / "xorg.conf.d").string(), "-logfile",
                          (folder / "xorg.log").string(), "-noreset", "-nolisten", "tcp",
                          "-sharevts", "-novtswitch"},
                         true);
  }();
  if (server.Name().empty())
    throw std::runtime_error("Xorg with the dummy driver did not start (are xserver-xorg-core "
                             "and xserver-xorg-video-dummy installed?)\n" +
                             ErrorLinesOf(folder / "xorg.log"));
  static const bool asDeclared =
      MonitorsOf(server.Name()) == std::vector<QRect>{kPrimaryMonitor, kSecondMonitor};
  if (!asDeclared)
    throw std::runtime_error("the two-monitor server has other monitors than declared");
  return server.Name();
}

bool twoMonitors = false;

// The private server's name, the server started on first call.
const std::string &ServerName() {
  if (twoMonitors)
    return TwoMonitorServerName();
  static const std::string chosen = [] {
    const char *display = std::getenv("SAYLOOM_TEST_DISPLAY");
    return std::string(display ? display : "");
  }();
  return chosen.empty() ? OneScreenServerName() : chosen;
}

// The test's own connection to a private server, for looking at windows.
class Connection {
public:
  explicit Connection(const std::string &name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_)
      throw std::runtime_error("cannot open X display " + name);
    // Windows come and go under the test's eyes; asking about a gone one is no error here.
    XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
  }
  ~Connection() { XCloseDisplay(display_); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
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

// Each connection is made once its server has started, so that it closes before the server ends.
::Display *TestDisplay() {
  const std::string &name = UsePrivateXServer();
  if (twoMonitors) {
    static const Connection twoMonitorConnection(name);
    return twoMonitorConnection.display();
  }
  static const Connection connection(name);
  return connection.display();
}

TwoMonitorXServer::TwoMonitorXServer() {
  twoMonitors = true;
  try {
    UsePrivateXServer();
  } catch (...) {
    twoMonitors = false;
    throw;
  }
}

TwoMonitorXServer::~TwoMonitorXServer() { twoMonitors = false; }

const std::string &UsePrivateXServer() {
  const std::string &name = ServerName();
  setenv("DISPLAY", name.c_str(), 1);
  return name;
}

std::map<std::string, std::string> XClientEnvironment() {
  // No session bus: without one, libdbus would fork to start a bus of its own on the display,
  // a child that deadlocks under AddressSanitizer when another thread held its allocator's lock.
  return {{"DISPLAY", UsePrivateXServer()},
          {"QT_QPA_PLATFORM", "xcb"},
          {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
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

// openbox names its check window early in its start; a window mapped before it has gone through
// the windows already there waits about 5 s for its frame. The work area comes at the end.
Process StartWindowManager() {
  Process manager = StartXClient({"openbox"});
  const bool managing = WaitUntil([] {
    return !Property(ScreenRoot(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() &&
           !Property(ScreenRoot(), "_NET_WORKAREA", XA_CARDINAL).empty();
  });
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
  return Screenshot(window, QRect(0, 0, width, height));
}

QImage Screenshot(Window window, const QRect &part) {
  QImage picture(part.size(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  XImage *shot = XGetImage(TestDisplay(), window, part.x(), part.y(), part.width(), part.height(),
                           AllPlanes, ZPixmap);
  for (int y = 0; shot && y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x)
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
