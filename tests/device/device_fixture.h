// What every device test shares: the debug log in a folder of its own with fresh switches, the
// software adapter's default settings; a death test's run of the program writes its log into the
// same folder, so that the test reads what was written before the program ended.
#pragma once

#include "device/debug_log.h"
#include "platform/vcl/classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace device_test {

class DeviceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The log's bytes as written (code page 932, CR LF).
  std::string LogBytes() const;
  // The log's lines without their "#nnnnn | " prefix and CR LF, converted to UTF-8.
  std::vector<std::string> LogMessages() const;
  bool LogExists() const;
  void SetOptions(bool haltOnError, bool debugMessage, bool detailedLog);

  std::filesystem::path folder;
};

} // namespace device_test
