#include "tests/support/ordinary_user.h"

#include "tests/support/current_test.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace support {
namespace {

// The folders a test program hands down to the runs it starts (tests/support/files.cpp): nobody
// may not write in root's, so the new run makes its own.
bool IsHandedDownFolder(const char *variable) {
  for (const char *name : {"SAYLOOM_TEST_PROGRAM_FOLDER=", "SAYLOOM_TEST_SHARED_FOLDER="})
    if (std::strncmp(variable, name, std::strlen(name)) == 0)
      return true;
  return false;
}

} // namespace

bool RanAsOrdinaryUser() {
  if (geteuid() != 0)
    return false;
  const passwd *nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    ADD_FAILURE() << "there is no user nobody to run the test as";
    return true;
  }
  const std::string filter = "--gtest_filter=" + CurrentTestName();
  std::vector<char *> arguments = {const_cast<char *>("/proc/self/exe"),
                                   const_cast<char *>(filter.c_str()), nullptr};
  std::vector<char *> environment;
  for (char **variable = environ; *variable != nullptr; ++variable)
    if (!IsHandedDownFolder(*variable))
      environment.push_back(*variable);
  environment.push_back(nullptr);

  // Opened while still root: nobody need not reach the folder the test program lies in (a
  // checkout below /root, say); the run starts from the open file, not from its path.
  const int program = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  int output[2];
  if (program < 0 || pipe(output) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return true;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    close(output[1]);
    if (setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0)
      fexecve(program, arguments.data(), environment.data());
    // Reported in the output: nobody must be able to run the test program itself.
    const std::string reason = std::string("cannot run as nobody: ") + std::strerror(errno) + "\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, reason.data(), reason.size());
    _exit(127);
  }
  close(output[1]);
  close(program);
  const std::string text = ReadToEnd(output[0]);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A filter that matched nothing would pass too: the run must say that it passed one test.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              text.find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the run as nobody:\n"
      << text;
  return true;
}

} // namespace support
