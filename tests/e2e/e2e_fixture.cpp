#include "e2e_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace e2e {
namespace {

// Starts a private Xvfb when the tests have no display, for the life of the test program.
class DisplayEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
      StartXvfb();
    display_ = XOpenDisplay(nullptr);
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    ASSERT_NE(display_, nullptr) << "no X display for the whole-program tests";
  }
  void TearDown() override {
    if (display_)
      XCloseDisplay(display_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  Display *display() const { return display_; }

private:
  void StartXvfb() {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string fd = std::to_string(pipe[1]);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd",  fd,          "-screen",
                                          "0",    "1024x768x24", "-nolisten", "tcp"};
    std::vector<char *> argv;
    for (std::string &argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    xvfb_ = fork();
    ASSERT_GE(xvfb_, 0);
    if (xvfb_ == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(pipe[0]);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(pipe[1]);
    std::string number;
    char c;
    while (read(pipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  pid_t xvfb_ = -1;
  Display *display_ = nullptr;
};

DisplayEnvironment *displayEnvironment =
    static_cast<DisplayEnvironment *>(::testing::AddGlobalTestEnvironment(new DisplayEnvironment));

Display *TestDisplay() { return displayEnvironment->display(); }

std::optional<long> WindowPid(Window window) {
  Atom pidAtom = XInternAtom(TestDisplay(), "_NET_WM_PID", False);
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

XWindowAttributes AttributesOf(Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(TestDisplay(), window, &attributes);
  return attributes;
}

} // namespace

WindowState StateOf(Window window) {
  XWindowAttributes attributes{};
  WindowState state;
  state.exists = XGetWindowAttributes(TestDisplay(), window, &attributes) != 0;
  state.x = attributes.x;
  state.y = attributes.y;
  state.width = attributes.width;
  state.height = attributes.height;
  state.mapped = attributes.map_state == IsViewable;
  return state;
}

std::vector<std::uint32_t> Screenshot(Window window, int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  XImage *shot = XGetImage(TestDisplay(), window, 0, 0, width, height, AllPlanes, ZPixmap);
  for (int y = 0; shot && y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] =
          static_cast<std::uint32_t>(XGetPixel(shot, x, y)) & 0xFFFFFF;
  if (shot)
    XDestroyImage(shot);
  return pixels;
}

Process Start(const std::vector<std::string> &arguments,
              const std::map<std::string, std::string> &environment, bool pipes) {
  std::map<std::string, std::string> merged;
  for (char **entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    merged[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
  }
  // The unit tests' offscreen platform would give the programs no X windows.
  merged["QT_QPA_PLATFORM"] = "xcb";
  for (const auto &[name, value] : environment)
    merged[name] = value;
  std::vector<std::string> entries;
  for (const auto &[name, value] : merged)
    entries.push_back(name + "=" + value);
  std::vector<char *> envp;
  for (std::string &entry : entries)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> copies = arguments;
  std::vector<char *> argv;
  for (std::string &argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  Process process;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  if (pipes) {
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  }
  EXPECT_EQ(posix_spawn(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0)
      << arguments[0];
  posix_spawn_file_actions_destroy(&actions);
  if (pipes) {
    close(toChild[0]);
    close(fromChild[1]);
    process.input = toChild[1];
    process.output = fromChild[0];
  }
  return process;
}

Process &Process::operator=(Process &&other) noexcept {
  std::swap(pid, other.pid);
  std::swap(input, other.input);
  std::swap(output, other.output);
  std::swap(ended, other.ended);
  return *this;
}

Process::~Process() {
  if (pid > 0)
    Kill(*this);
}

std::optional<int> WaitForExit(Process &process, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    pid_t done = waitpid(process.pid, &status, WNOHANG);
    if (done == process.pid) {
      process.ended = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void Kill(Process &process) {
  if (!process.ended && process.pid > 0) {
    kill(process.pid, SIGKILL);
    waitpid(process.pid, nullptr, 0);
  }
  process.ended = true;
  if (process.input >= 0)
    close(process.input);
  if (process.output >= 0)
    close(process.output);
  process.input = process.output = -1;
}

std::string ReadLine(const Process &process) {
  std::string line;
  char c;
  while (read(process.output, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

void WriteLine(const Process &process, const std::string &line) {
  std::string text = line + "\n";
  EXPECT_EQ(write(process.input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::vector<Window> ChildrenOf(Window window) {
  Window root = 0;
  Window parent = 0;
  Window *children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(TestDisplay(), window, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

std::vector<Window> VisibleWindowsOf(pid_t pid) {
  std::vector<Window> windows;
  for (Window window : ChildrenOf(DefaultRootWindow(TestDisplay()))) {
    if (WindowPid(window) == pid && AttributesOf(window).map_state == IsViewable)
      windows.push_back(window);
  }
  return windows;
}

std::optional<Window> WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::vector<Window> windows = VisibleWindowsOf(pid);
    if (!windows.empty())
      return windows.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(TestDisplay(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(TestDisplay(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(TestDisplay(), window, False, NoEventMask, &event);
  XFlush(TestDisplay());
}

void PressKey(Window window, const char *keyName) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = TestDisplay();
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(TestDisplay());
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(TestDisplay(), XStringToKeysym(keyName));
    XSendEvent(TestDisplay(), window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
               &event);
  }
  XFlush(TestDisplay());
}

WindowState ScreenSize() {
  WindowState screen;
  screen.width = DisplayWidth(TestDisplay(), DefaultScreen(TestDisplay()));
  screen.height = DisplayHeight(TestDisplay(), DefaultScreen(TestDisplay()));
  screen.mapped = screen.exists = true;
  return screen;
}

namespace {

void RunXdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/xdotool");
  Process xdotool = Start(arguments);
  EXPECT_EQ(WaitForExit(xdotool, std::chrono::seconds(5)), 0) << arguments[1];
}

} // namespace

void MovePointer(int x, int y) { RunXdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

void TypeKeys(const std::vector<std::string> &keyNames) {
  std::vector<std::string> arguments = {"key", "--delay", "20"};
  arguments.insert(arguments.end(), keyNames.begin(), keyNames.end());
  RunXdotool(arguments);
}

std::string SaverProgram() {
  const char *dist = std::getenv("SAYLOOM_DIST_DIR");
  return std::string(dist ? dist : SAYLOOM_BUILT_DIST_DIR) + "/ルミナーレ.scr";
}

std::string HostWindowProgram() { return SAYLOOM_HOST_WINDOW; }

std::string OutputFolder() { return SAYLOOM_E2E_OUTPUT_DIR; }

} // namespace e2e
