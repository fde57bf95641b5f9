/*
 * Tests ShellExecuteA in two setups. ShellExecuteTest points win32::kShellLogVariable at a log
 * file; each call then adds a line of tab-separated fields (operation, Linux file name,
 * parameters, folder and show command), and the codes tell whether opening would succeed.
 * ShellOpenTest installs a desktop of its own, with scripts that note their arguments. It checks
 * that a document and a web address reach the right application, and that a type without an
 * application gets SE_ERR_NOASSOC.
 */
#include "platform/win32/shell32.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/own_process.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ShellExecuteTest : public ::testing::Test {
protected:
  ShellExecuteTest() : folder_(support::FreshFolder("shell32_é")) {
    // Set in the constructor so that every ShellExecuteA in the test logs. The destructor unsets
    // it before removing the folder.
    setenv(win32::kShellLogVariable, (folder_ / "shell.log").c_str(), 1);
  }
  ~ShellExecuteTest() override {
    unsetenv(win32::kShellLogVariable);
    fs::remove_all(folder_);
  }

  std::string Log() const { return support::ReadFile(folder_ / "shell.log"); }

  // HINSTANCE carries an integer code, where any value above 32 means success.
  static std::intptr_t Code(HINSTANCE result) { return reinterpret_cast<std::intptr_t>(result); }

  fs::path folder_;
};

} // namespace

TEST_F(ShellExecuteTest, LogsEachCallAndAnswersAsOpeningWould) {
  std::ofstream(folder_ / "ReadMe.txt") << "usage";
  // Code page 932 names in a folder whose "é" travels as an escape.
  const std::string readMe = win32::SystemFileName((folder_ / "ReadMe.txt").string()).value();
  // No file with this name is ever written, so it stands for a missing document.
  const std::string missing = win32::SystemFileName((folder_ / "追加問題.txt").string()).value();
  // opened tells whether the code should exceed 32. A null or empty operation and a web address
  // open, while a missing file or the print operation fail.
  struct Case {
    const char *operation;
    std::string file;
    bool opened;
  } cases[] = {
      {nullptr, readMe, true},   {"open", readMe, true},   {"", "https://example.invalid/", true},
      {nullptr, missing, false}, {"print", readMe, false},
  };
  std::string expected;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    HINSTANCE result = ShellExecuteA(0, c.operation, c.file.c_str(), "", nullptr, 1);
    EXPECT_EQ(Code(result) > 32, c.opened);
    // Every call is logged, failing ones too. A null operation is logged as empty, the file
    // appears in its Linux form, and empty or null parameters and folder leave empty fields.
    expected += std::string(c.operation ? c.operation : "") + "\t" + win32::LinuxFileName(c.file) +
                "\t\t\t1\n";
  }
  // Checked before the two calls below, so their log lines are not part of expected.
  EXPECT_EQ(Log(), expected);
  // The failure codes: ERROR_FILE_NOT_FOUND for a missing file, SE_ERR_NOASSOC for print.
  EXPECT_EQ(Code(ShellExecuteA(0, nullptr, missing.c_str(), nullptr, nullptr, 1)),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Code(ShellExecuteA(0, "print", readMe.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}

namespace {

// A desktop of the test's own, without xdg-utils: an editor for text and a browser for web
// addresses, each a script that notes the arguments of every start.
class ShellOpenTest : public ::testing::Test {
protected:
  ShellOpenTest() : folder_(support::FreshFolder("shell32_open_é")), tools_(folder_ / "my tools") {}
  ~ShellOpenTest() override { fs::remove_all(folder_); }

  void InstallDesktop() const {
    // The Exec paths are quoted because the name of tools_ holds a blank.
    support::Desktop desktop(folder_ / "desktop");
    support::WriteNotingProgram(tools_ / "edit");
    support::WriteNotingProgram(tools_ / "browse");
    desktop.AddApplication("edit.desktop",
                           {"\"" + (tools_ / "edit").string() + "\" %F", "text/plain;"});
    // %u, together with the http and https scheme handlers, routes web addresses to browse.
    desktop.AddApplication("browse.desktop", {"\"" + (tools_ / "browse").string() + "\" %u",
                                              "x-scheme-handler/http;x-scheme-handler/https;"});
  }

  // Whether `program` has noted exactly `arguments` (one a line) by the deadline.
  bool Noted(const char *program, const std::string &arguments) const {
    // Polls, because the started programs write their notes on their own and later.
    return support::WaitUntil(
        [&] { return support::NotedArguments(tools_ / program) == arguments; });
  }

  fs::path folder_;
  fs::path tools_;
};

} // namespace

TEST_F(ShellOpenTest, OpensDocumentsAndAddressesWithTheDesktopsApplications) {
  if (support::RanInOwnProcess())
    return;
  InstallDesktop();
  support::WriteFile(folder_ / "Read Me.txt", "usage");
  // A picture of a type for which no application is installed.
  support::WriteFile(folder_ / "picture.png", "\x89PNG\r\n\x1A\n");
  const std::string address = "https://brellwick.example/sayloom/lumivane/";
  struct Case {
    const char *what;
    const char *operation;
    std::string file;
    std::intptr_t result;
  } cases[] = {
      {"a type without an application", nullptr,
       win32::SystemFileName((folder_ / "picture.png").string()).value(), SE_ERR_NOASSOC},
      {"a document", nullptr, win32::SystemFileName((folder_ / "Read Me.txt").string()).value(),
       42},
      {"an address", "open", address, 42},
  };
  for (const Case &c : cases) {
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteA(0, c.operation, c.file.c_str(), nullptr, nullptr, 1));
    // Success codes become 42, as in the table.
    EXPECT_EQ(result > 32 ? 42 : result, c.result) << c.what;
  }
  // The document reaches the editor as one argument, its Linux path with the blank intact.
  EXPECT_TRUE(Noted("edit", (folder_ / "Read Me.txt").string() + "\n"));
  EXPECT_TRUE(Noted("browse", address + "\n"));
}
