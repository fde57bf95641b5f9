#include "tests/support/own_process.h"

#include "tests/support/current_test.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace support {
namespace {

// Set in the new run to the test it is to run.
constexpr const char *kOwnProcessVariable = "SAYLOOM_TEST_OWN_PROCESS";

// Runs the current test again by `launcher` followed by the test program, unless this is that
// run; true when it was run again.
bool RanAgain(std::vector<std::string> launcher) {
  const std::string name = CurrentTestName();
  const char *running = std::getenv(kOwnProcessVariable);
  if (running && name == running)
    return false;
  launcher.insert(launcher.end(), {std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=" + name});
  Process run = Start(launcher, {.environment = {{kOwnProcessVariable, name}}, .pipes = true});
  const std::string text = ReadToEnd(run.output);
  const std::optional<int> code = WaitForExit(run);
  // A filter that matched nothing would pass too: the run must say that it passed one test.
  EXPECT_TRUE(code == 0 && text.find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the test's own run:\n"
      << text;
  return true;
}

} // namespace

bool RanInOwnProcess() { return RanAgain({}); }

bool RanWithItsOwnMounts() {
  std::vector<std::string> launcher = {"unshare", "--mount", "--propagation", "private"};
  if (geteuid() != 0)
    launcher.insert(launcher.begin() + 1, "--map-root-user");
  return RanAgain(launcher);
}

} // namespace support
