// The name a test is run by (`--gtest_filter=` takes it), for a test that runs itself again in a
// new run of the test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

inline std::string CurrentTestName() {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

} // namespace support
