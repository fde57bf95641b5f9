// Whole programs run as a user runs them: on an X display (a private Xvfb when there is none),
// as real processes, looked at through Xlib.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

// An X11 window id (Xlib's headers stay out of the tests: their macros clash with GoogleTest).
using Window = unsigned long;

struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool mapped = false; // mapped and its parents too
  bool exists = false;
};

// A started program; one still running when this goes is killed, so a failed test leaves none
// behind.
struct Process {
  Process() = default;
  Process(Process &&other) noexcept { *this = std::move(other); }
  Process &operator=(Process &&other) noexcept;
  ~Process();

  pid_t pid = -1;
  int input = -1;  // the child's standard input, when asked for
  int output = -1; // the child's standard output, when asked for
  bool ended = false;
};

Process Start(const std::vector<std::string> &arguments,
              const std::map<std::string, std::string> &environment = {}, bool pipes = false);
// The exit code, or nothing when the process is still running after `timeout`.
std::optional<int> WaitForExit(Process &process, std::chrono::milliseconds timeout);
void Kill(Process &process);
std::string ReadLine(const Process &process);
void WriteLine(const Process &process, const std::string &line);

// Mapped top-level windows of a process (by the _NET_WM_PID Qt gives its windows).
std::vector<Window> VisibleWindowsOf(pid_t pid);
// Waits up to `timeout` for the process to show a window.
std::optional<Window> WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout);
std::vector<Window> ChildrenOf(Window window);
WindowState StateOf(Window window);
// What the window shows, as 0xRRGGBB values row by row.
std::vector<std::uint32_t> Screenshot(Window window, int width, int height);
// Asks a window to close as a window manager's close button does.
void RequestClose(Window window);
void PressKey(Window window, const char *keyName);
// The size of the display's screen.
WindowState ScreenSize();
// Real input through the X server's test extension (xdotool): the pointer to a place on the
// screen, and keys by their X names as the focused window gets them.
void MovePointer(int x, int y);
void TypeKeys(const std::vector<std::string> &keyNames);

// The saver program in the shipped folder, and the host stand-in.
std::string SaverProgram();
std::string HostWindowProgram();
std::string OutputFolder();

} // namespace e2e
