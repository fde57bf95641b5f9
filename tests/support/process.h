// Starting, waiting for and ending programs from a test.
//
//   support::Process saver = support::Start({program, "/s"}, {.environment = {{"WINDIR", dir}}});
//   EXPECT_EQ(support::WaitForExit(saver), 0);
//
// A Process still running when it goes is killed, so a failing test leaves no program behind.
// Waits take a deadline and poll what can be observed; none of them guesses how long a program
// takes. A program that cannot be started (not installed, say) throws std::runtime_error, so the
// test fails instead of passing without it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace support {

using namespace std::chrono_literals;

// How long a test waits for something that should come at once on an idle machine; generous,
// since the suite runs on loaded two-core machines. A passing test never waits it out.
constexpr std::chrono::milliseconds kDeadline = 30s;

struct StartOptions {
  // Set in the program's environment over the test's own.
  std::map<std::string, std::string> environment = {};
  // The program gets only `environment`, nothing of the test's own.
  bool onlyThisEnvironment = false;
  // The program's standard input and output become Process::input and Process::output.
  bool pipes = false;
};

class Process {
public:
  Process() = default;
  Process(Process &&other) noexcept { *this = std::move(other); }
  Process &operator=(Process &&other) noexcept;
  ~Process();

  pid_t pid = -1;
  int input = -1;  // the program's standard input, with StartOptions::pipes
  int output = -1; // the program's standard output, with StartOptions::pipes
  bool ended = false;
};

// Starts arguments[0], found on PATH unless it holds a slash.
Process Start(const std::vector<std::string> &arguments, const StartOptions &options = {});
// The exit code (128 + the signal for a killed program), or nothing when the program still runs
// at the deadline.
std::optional<int> WaitForExit(Process &process, std::chrono::milliseconds deadline = kDeadline);
// Runs a program to its end and gives its exit code (nothing if it outlived the deadline, when
// it is killed).
std::optional<int> Run(const std::vector<std::string> &arguments, const StartOptions &options = {},
                       std::chrono::milliseconds deadline = kDeadline);
void Kill(Process &process);

// One line of the program's output, without its end; what there is when the output ends.
std::string ReadLine(const Process &process);
// All that `descriptor` gives until it ends (a program's output read to its exit, say).
std::string ReadToEnd(int descriptor);
void WriteLine(const Process &process, const std::string &line);

// Polls `condition` until it holds (true) or the deadline passes (false).
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds deadline = kDeadline);

} // namespace support
