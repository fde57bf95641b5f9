/*
 * Gives each device test its own log folder and default switches, and reads the debug log back.
 * SetUp resets the log state and adapter settings that earlier tests may have changed, and
 * TearDown resets them again before deleting the folder. LogMessages depends on the log's CR LF
 * line ends and its " | " prefix separator.
 */
#include "tests/device/device_fixture.h"

#include "platform/d3d9/adapter_settings.h"
#include "tests/support/files.h"

namespace device_test {

void DeviceTest::SetUp() {
  // A death test runs the test program again, with Qt's threads; the threadsafe style starts it
  // afresh instead of forking this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The folder is named after the running test, so no two tests read each other's logs.
  folder = support::FolderSharedWithDeathTests(
      std::string("device_test_") +
      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The trailing slash is added here because the folder path does not end with one.
  SetDebugLogFolder(folder.string() + "/");
  // These are process-wide log globals, so values left by an earlier test are zeroed.
  LogLineCount = 0;
  LogIndent = 0;
  // The defaults are: do not halt on error, show debug messages, and write the detailed log.
  SetOptions(false, true, true);
  d3d9::ResetAdapterSettings();
}

void DeviceTest::TearDown() {
  // Settings changed by a test are reset before the next test starts. The folder is deleted only
  // after sharing with death-test runs has ended.
  d3d9::ResetAdapterSettings();
  SetDebugLogFolder("");
  support::EndFolderSharing();
  std::filesystem::remove_all(folder);
}

void DeviceTest::SetOptions(bool haltOnError, bool debugMessage, bool detailedLog) {
  HaltOnError = haltOnError;
  DebugMessage = debugMessage;
  DetailedLog = detailedLog;
}

bool DeviceTest::LogExists() const { return std::filesystem::exists(folder / DebugLogFileName); }

std::string DeviceTest::LogBytes() const { return support::ReadFile(folder / DebugLogFileName); }

std::vector<std::string> DeviceTest::LogMessages() const {
  std::vector<std::string> messages;
  std::string bytes = LogBytes();
  // Each pass takes one line and steps two bytes past its CR LF. A last line without CR LF runs to
  // the end of the bytes, and start then passes size, which ends the loop.
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos)
      end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // Only the text after the first " | " is kept. For example, "#00001 | abc" gives "abc". A line
    // without the separator is kept whole.
    std::size_t bar = line.find(" | ");
    messages.push_back(win32::Cp932ToUtf8(bar == std::string::npos ? line : line.substr(bar + 3)));
    start = end + 2;
  }
  return messages;
}

} // namespace device_test
