#include "tests/support/own_process.h"

#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace support {
namespace {

// Set in the new run to the test it is to run.
constexpr const char *kOwnProcessVariable = "SAYLOOM_TEST_OWN_PROCESS";

std::string CurrentTestName() {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

} // namespace

bool RanInOwnProcess() {
  const std::string name = CurrentTestName();
  const char *running = std::getenv(kOwnProcessVariable);
  if (running && name == running)
    return false;
  Process run = Start({"/proc/self/exe", "--gtest_filter=" + name},
                      {.environment = {{kOwnProcessVariable, name}}, .pipes = true});
  const std::string text = ReadAll(run.output);
  const std::optional<int> code = WaitForExit(run);
  // A filter that matched nothing would pass too: the run must say that it passed one test.
  EXPECT_TRUE(code == 0 && text.find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the test's own run:\n"
      << text;
  return true;
}

} // namespace support
