#include <gtest/gtest.h>

#include "e2e_fixture.h"

#include "tests/support/files.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using support::ReadFile;

TEST(SetteiDialog, OkClickedWithTheMouseWritesTheSettingsAndEndsTheProgram) {
  fs::path folder = fs::path(e2e::OutputFolder()) / "settei dialog";
  fs::remove_all(folder);
  fs::create_directories(folder / "Windows");
  support::Process saver = support::StartXClient(
      {e2e::SaverProgram()},
      {.environment = {{"SAYLOOM_MESSAGE_LOG", (folder / "messages.log").string()},
                       {"WINDIR", (folder / "Windows").string()}}});
  std::optional<support::Window> dialog = support::WaitForWindowOf(saver.pid);
  ASSERT_TRUE(dialog);
  // The middle of the OK button (304, 344, 81 x 33 in the client area).
  support::ClickInWindow(*dialog, 344, 360);
  EXPECT_EQ(support::WaitForExit(saver), 0);
  fs::path data = folder / "Brellwick" / "SayloomLumivaneSaverData";
  EXPECT_EQ(ReadFile(data / "Font.dat"), "\x01");
  std::string settei = ReadFile(data / "Settei.ini");
  EXPECT_NE(settei.find("[SeikaiStartTime]"), std::string::npos) << settei;
  EXPECT_NE(settei.find("Value=70"), std::string::npos) << settei;
  EXPECT_EQ(ReadFile(folder / "messages.log"), "");
}

} // namespace
