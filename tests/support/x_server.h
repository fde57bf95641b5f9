// The test program's own X server, and what a test reads of the windows on it.
//
//   support::Process saver = support::StartXClient({program, "/s"});
//   std::optional<support::Window> form = support::WaitForWindowOf(saver.pid);
//   QImage shot = support::Screenshot(*form);
//
// The server is a private Xvfb (1024 x 768, 24 bits) on a display number of its own, chosen by
// Xvfb itself (-displayfd), so that tests running side by side never share one. Every call here
// starts it on first use; it ends with the test program (also when that crashes). The caller's
// DISPLAY is never used: the test's own DISPLAY is pointed at the private server, so every
// program the test starts lands there. SAYLOOM_TEST_DISPLAY=:N opts into another, running server
// instead (a nested Xephyr, to watch a test). A server that cannot be started (no Xvfb) throws
// std::runtime_error: the test fails, it never skips.
//
// A test of several monitors holds a TwoMonitorXServer: while it lives, every call here speaks to
// a second private server, Xorg with the dummy video driver and two monitors side by side
// (SAYLOOM_TEST_DISPLAY does not name that one).
#pragma once

#include <QImage>
#include <QRect>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/process.h"

namespace support {

// An X11 window id (Xlib's headers stay out of the tests: their macros clash with GoogleTest).
using Window = unsigned long;

// Starts the private server once and points the test's DISPLAY at it; returns its name (":N").
const std::string &UsePrivateXServer();

// The two-monitor server's monitors, on its screen of 3200 x 1080: the primary at the top left,
// the other one to its right, their top edges in line.
constexpr QRect kPrimaryMonitor(0, 0, 1920, 1080);
constexpr QRect kSecondMonitor(1920, 0, 1280, 1024);

// While it lives, the private server is the two-monitor one, on a display number of its own
// (-displayfd), with its configuration and log in a folder of the test program's; afterwards the
// Xvfb again. It starts on first use and ends with the test program, as the Xvfb does. One that
// cannot start (no Xorg or dummy driver), or shows other monitors, throws std::runtime_error.
class TwoMonitorXServer {
public:
  TwoMonitorXServer();
  ~TwoMonitorXServer();
  TwoMonitorXServer(const TwoMonitorXServer &) = delete;
  TwoMonitorXServer &operator=(const TwoMonitorXServer &) = delete;
};
// What a program of the test needs in its environment on that server: DISPLAY, Qt's X platform
// (the unit tests run Qt offscreen), and no session bus (the caller's is never used).
std::map<std::string, std::string> XClientEnvironment();
// Starts a program on the private server: Start() with XClientEnvironment() under the options'
// own environment.
Process StartXClient(const std::vector<std::string> &arguments, StartOptions options = {});
// A window manager (openbox) on the private server, once it manages the screen; it goes with the
// process. Its frames hold the programs' windows, which the calls below still find.
Process StartWindowManager();

struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool mapped = false; // mapped and its parents too
  bool exists = false;
};

WindowState StateOf(Window window);
// The server's root window: the whole screen.
Window ScreenRoot();
// The size of the server's screen.
WindowState ScreenSize();
std::vector<Window> ChildrenOf(Window window);
// Mapped top-level windows of a process (by the _NET_WM_PID that Qt gives its windows), also
// inside a window manager's frames.
std::vector<Window> VisibleWindowsOf(pid_t pid);
// Where the window lies on the screen (x and y counted from the screen's top left).
WindowState PlaceOnScreen(Window window);
// The window that has the keyboard focus (0 for none).
Window FocusedWindow();
// Whether the window says it is a dialog (_NET_WM_WINDOW_TYPE).
bool IsDialog(Window window);
// The items of a CARDINAL property of the window (none when it has none).
std::vector<unsigned long> CardinalProperty(Window window, const char *name);

// Whether another client holds the keyboard, and the pointer: a grab of each by the test's own
// connection is refused as already held (one that succeeds is given back at once).
struct HeldInput {
  bool keyboard = false;
  bool pointer = false;
};
HeldInput InputHeldElsewhere();

// What a window asks of a window manager: the size limits of WM_NORMAL_HINTS (0 when unset) and
// the functions and decorations of _MOTIF_WM_HINTS (nothing when it has none).
struct FrameHints {
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
  std::optional<unsigned long> functions;
  std::optional<unsigned long> decorations;
};
FrameHints FrameHintsOf(Window window);
// The first window the process shows, or nothing by the deadline.
std::optional<Window> WaitForWindowOf(pid_t pid, std::chrono::milliseconds deadline = kDeadline);
// What the window shows (RGB32): all of it, its top left width x height pixels, or a part.
QImage Screenshot(Window window);
QImage Screenshot(Window window, int width, int height);
QImage Screenshot(Window window, const QRect &part);
// Waits until the window has shown `count` pictures that differ each from the one before, for a
// program that draws every frame anew: once it has, it has also gone through its input loop since
// the call. False when the window went, or stopped drawing before the deadline.
bool WaitForNewPictures(Window window, int count, std::chrono::milliseconds deadline = kDeadline);

} // namespace support
