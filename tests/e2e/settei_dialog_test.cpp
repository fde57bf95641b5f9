#include <gtest/gtest.h>

#include "e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path &file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream content;
  content << stream.rdbuf();
  return content.str();
}

TEST(SetteiDialog, OkClickedWithTheMouseWritesTheSettingsAndEndsTheProgram) {
  fs::path folder = fs::path(e2e::OutputFolder()) / "settei dialog";
  fs::remove_all(folder);
  fs::create_directories(folder / "Windows");
  e2e::Process saver = e2e::Start({e2e::SaverProgram()},
                                  {{"SAYLOOM_MESSAGE_LOG", (folder / "messages.log").string()},
                                   {"WINDIR", (folder / "Windows").string()}});
  std::optional<e2e::Window> dialog = e2e::WaitForWindowOf(saver.pid, 10s);
  ASSERT_TRUE(dialog);
  e2e::WindowState state = e2e::StateOf(*dialog);
  // The middle of the OK button (304, 344, 81 x 33 in the client area).
  e2e::Process click = e2e::Start({"/usr/bin/xdotool", "mousemove", std::to_string(state.x + 344),
                                   std::to_string(state.y + 360), "click", "1"});
  EXPECT_EQ(e2e::WaitForExit(click, 5s), 0);
  EXPECT_EQ(e2e::WaitForExit(saver, 5s), 0);
  fs::path data = folder / "Brellwick" / "SayloomLumivaneSaverData";
  EXPECT_EQ(Contents(data / "Font.dat"), "\x01");
  std::string settei = Contents(data / "Settei.ini");
  EXPECT_NE(settei.find("[SeikaiStartTime]"), std::string::npos) << settei;
  EXPECT_NE(settei.find("Value=70"), std::string::npos) << settei;
  EXPECT_EQ(Contents(folder / "messages.log"), "");
}

} // namespace
