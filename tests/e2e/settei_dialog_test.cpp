#include <gtest/gtest.h>

#include "e2e_fixture.h"

#include "settings/pass_word_record.h"
#include "settings/settei_form.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using support::ReadFile;

TEST(SetteiDialog, OkClickedWithTheMouseWritesTheSettingsAndEndsTheProgram) {
  fs::path folder = support::FreshFolder("settei dialog");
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

// A fresh copy of the shipped folder, and the Windows folder, under a folder named with "é",
// which code page 932 cannot hold: the dialog finds the stored password, keeps it in force at
// OK, and opens its usage text from the copy.
TEST(SetteiDialog, RunFromAFolderNamedWithAnAccentItKeepsThePassWordAndOpensItsHelp) {
  fs::path folder = support::FreshFolder("settei josé");
  fs::create_directories(folder / "Windows");
  const fs::path copy = folder / "dist";
  fs::copy(fs::path(e2e::SaverProgram()).parent_path(), copy, fs::copy_options::recursive);
  ::setenv("WINDIR", (folder / "Windows").c_str(), 1);
  SavePassWordRecord("Hotaru7");
  ::unsetenv("WINDIR");
  fs::path data = folder / "Brellwick" / "SayloomLumivaneSaverData";
  // The dialog reads its settings only when both files are there.
  support::WriteFile(data / "Settei.ini", "[PassWord]\r\nUse=1\r\n");
  support::WriteFile(data / "Font.dat", "\x01");
  const fs::path shellLog = folder / "shell.log";
  support::Process saver = support::StartXClient(
      {e2e::SaverProgramIn(copy)},
      {.environment = {{"SAYLOOM_MESSAGE_LOG", (folder / "messages.log").string()},
                       {"SAYLOOM_SHELL_LOG", shellLog.string()},
                       {"WINDIR", (folder / "Windows").string()}}});
  std::optional<support::Window> dialog = support::WaitForWindowOf(saver.pid);
  ASSERT_TRUE(dialog);
  // The middle of the help button (24, 8, 81 x 33 in the client area), then of OK.
  support::ClickInWindow(*dialog, 64, 24);
  EXPECT_TRUE(support::WaitUntil([&] { return !ReadFile(shellLog).empty(); }));
  EXPECT_NE(ReadFile(shellLog).find(
                "\t" + (copy / "SayloomLumivaneSaverData" / "ReadMe.txt").string() + "\t"),
            std::string::npos)
      << ReadFile(shellLog);
  support::ClickInWindow(*dialog, 344, 360);
  EXPECT_EQ(support::WaitForExit(saver), 0);
  std::string settei = ReadFile(data / "Settei.ini");
  EXPECT_NE(settei.find("[PassWord]\r\nUse=1\r\n"), std::string::npos) << settei;
  EXPECT_EQ(ReadFile(folder / "messages.log"), "");
}

// A desktop with an editor and a browser and no xdg-utils: the help button opens the usage text
// in the editor, the link the maker's page in the browser.
TEST(SetteiDialog, OpensItsHelpAndItsLinkWithTheDesktopsEditorAndBrowser) {
  fs::path folder = support::FreshFolder("settei desktop");
  fs::create_directories(folder / "Windows");
  support::Desktop desktop(folder / "desktop");
  const fs::path editor = folder / "tools" / "edit";
  const fs::path browser = folder / "tools" / "browse";
  support::WriteNotingProgram(editor);
  support::WriteNotingProgram(browser);
  desktop.AddApplication("edit.desktop", {"\"" + editor.string() + "\" %F", "text/plain;"});
  desktop.AddApplication("browse.desktop",
                         {"\"" + browser.string() + "\" %u", "x-scheme-handler/https;"});
  support::Process saver = support::StartXClient(
      {e2e::SaverProgram()},
      {.environment = {{"SAYLOOM_MESSAGE_LOG", (folder / "messages.log").string()},
                       {"WINDIR", (folder / "Windows").string()}}});
  std::optional<support::Window> dialog = support::WaitForWindowOf(saver.pid);
  ASSERT_TRUE(dialog);
  // The help button (24, 8, 81 x 33 in the client area), then the link's first letters (8, 374).
  support::ClickInWindow(*dialog, 64, 24);
  const std::string readMe =
      (fs::path(e2e::SaverProgram()).parent_path() / "SayloomLumivaneSaverData" / "ReadMe.txt")
          .string();
  EXPECT_TRUE(support::WaitUntil([&] { return support::NotedArguments(editor) == readMe + "\n"; }))
      << support::NotedArguments(editor);
  support::ClickInWindow(*dialog, 30, 382);
  EXPECT_TRUE(support::WaitUntil([&] {
    return support::NotedArguments(browser) == std::string(MakerPageAddress) + "\n";
  })) << support::NotedArguments(browser);
  support::ClickInWindow(*dialog, 344, 360);
  EXPECT_EQ(support::WaitForExit(saver), 0);
  EXPECT_EQ(ReadFile(folder / "messages.log"), "");
}

} // namespace
