#include "platform/win32/shell32.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"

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
    setenv(win32::kShellLogVariable, (folder_ / "shell.log").c_str(), 1);
  }
  ~ShellExecuteTest() override {
    unsetenv(win32::kShellLogVariable);
    fs::remove_all(folder_);
  }

  std::string Log() const { return support::ReadFile(folder_ / "shell.log"); }

  static std::intptr_t Code(HINSTANCE result) { return reinterpret_cast<std::intptr_t>(result); }

  fs::path folder_;
};

} // namespace

TEST_F(ShellExecuteTest, LogsEachCallAndAnswersAsOpeningWould) {
  std::ofstream(folder_ / "ReadMe.txt") << "usage";
  // Code page 932 names in a folder whose "é" travels as an escape.
  const std::string readMe = win32::SystemFileName((folder_ / "ReadMe.txt").string()).value();
  const std::string missing = win32::SystemFileName((folder_ / "追加問題.txt").string()).value();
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
    expected += std::string(c.operation ? c.operation : "") + "\t" + win32::LinuxFileName(c.file) +
                "\t\t\t1\n";
  }
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Code(ShellExecuteA(0, nullptr, missing.c_str(), nullptr, nullptr, 1)),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Code(ShellExecuteA(0, "print", readMe.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}
