/*
 * Starts programs with posix_spawn, optionally wired to two pipes, and keeps each one in a Process
 * that owns its pid and pipe ends. WaitForExit and Run poll through WaitUntil. Kill, which the
 * destructor also runs, ends and reaps the program and closes its ends. ReadLine, ReadToEnd and
 * WriteLine work on the descriptors that Start leaves in the Process.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace support {
namespace {

std::map<std::string, std::string> TestEnvironment() {
  std::map<std::string, std::string> variables;
  for (char **entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    // Split at the first '='; an entry without one gets an empty value, and a later duplicate name
    // overwrites an earlier one.
    variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
  }
  return variables;
}

// Null-terminated pointers into `texts`, as exec wants them.
std::vector<char *> Pointers(std::vector<std::string> &texts) {
  std::vector<char *> pointers;
  for (std::string &text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace

Process Start(const std::vector<std::string> &arguments, const StartOptions &options) {
  std::map<std::string, std::string> variables =
      options.onlyThisEnvironment ? std::map<std::string, std::string>{} : TestEnvironment();
  for (const auto &[name, value] : options.environment)
    variables[name] = value;
  std::vector<std::string> entries;
  for (const auto &[name, value] : variables)
    entries.push_back(name + "=" + value);
  // Copied because exec wants non-const char pointers, which point into these copies and stay
  // valid while they live.
  std::vector<std::string> argumentCopies = arguments;
  std::vector<char *> argv = Pointers(argumentCopies);
  std::vector<char *> envp = Pointers(entries);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  if (options.pipes) {
    // Close-on-exec keeps all four ends out of the child; the dup2 actions give it fresh copies as
    // 0 and 1, which exec keeps.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
      throw std::runtime_error("no pipe for " + arguments.at(0));
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  }
  Process process;
  const int error =
      posix_spawnp(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (options.pipes) {
    // The parent drops the child's ends, so reading `output` meets its end once the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    process.input = toChild[1];
    process.output = fromChild[0];
  }
  if (error != 0) {
    // Marked ended so the destructor neither signals nor waits on a pid that never started; it
    // still closes the pipes.
    process.ended = true;
    throw std::runtime_error("cannot start " + arguments.at(0) + ": " + std::strerror(error));
  }
  return process;
}

Process &Process::operator=(Process &&other) noexcept {
  // Swapping hands this object's old program to `other`, whose destructor then ends it; a default
  // object gives pid -1, which Kill leaves alone.
  std::swap(pid, other.pid);
  std::swap(input, other.input);
  std::swap(output, other.output);
  std::swap(ended, other.ended);
  return *this;
}

Process::~Process() { Kill(*this); }

std::optional<int> WaitForExit(Process &process, std::chrono::milliseconds deadline) {
  std::optional<int> code;
  WaitUntil(
      [&] {
        int status = 0;
        if (process.ended || waitpid(process.pid, &status, WNOHANG) != process.pid)
          return false;
        process.ended = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      deadline);
  return code;
}

std::optional<int> Run(const std::vector<std::string> &arguments, const StartOptions &options,
                       std::chrono::milliseconds deadline) {
  Process process = Start(arguments, options);
  // If the deadline passes, the Process leaves scope here and its destructor kills the program.
  return WaitForExit(process, deadline);
}

void Kill(Process &process) {
  if (!process.ended && process.pid > 0) {
    kill(process.pid, SIGKILL);
    waitpid(process.pid, nullptr, 0);
  }
  process.ended = true;
  for (int *end : {&process.input, &process.output}) {
    if (*end >= 0)
      close(*end);
    *end = -1;
  }
}

std::string ReadLine(const Process &process) {
  std::string line;
  char c;
  // One byte at a time, so nothing past the newline is taken from the pipe before a later
  // ReadLine.
  while (read(process.output, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

std::string ReadToEnd(int descriptor) {
  std::string text;
  char buffer[4096];
  // Only end of file (read returning 0) or an error other than EINTR ends the loop.
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

void WriteLine(const Process &process, const std::string &line) {
  const std::string text = line + "\n";
  if (write(process.input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write to the program's input");
}

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The condition is tried before the deadline is checked, so a zero deadline still tries it once;
  // tries are 10 ms apart.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

} // namespace support
