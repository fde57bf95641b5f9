#include "tests/support/own_process.h"

#include "tests/support/current_test.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace support {
namespace {

// Set in the new run to the test it is to run.
constexpr const char *kOwnProcessVariable = "SAYLOOM_TEST_OWN_PROCESS";

} // namespace

bool RanInOwnProcess() {
  const std::string name = CurrentTestName();
  const char *running = std::getenv(kOwnProcessVariable);
  if (running && name == running)
    return false;
  Process run = Start({"/proc/self/exe", "--gtest_filter=" + name},
                      {.environment = {{kOwnProcessVariable, name}}, .pipes = true});
  const std::string text = ReadToEnd(run.output);
  const std::optional<int> code = WaitForExit(run);
  // A filter that matched nothing would pass too: the run must say that it passed one test.
  EXPECT_TRUE(code == 0 && text.find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the test's own run:\n"
      << text;
  return true;
}

} // namespace support
