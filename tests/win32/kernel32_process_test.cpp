/*
 * Checks process starting on Linux through the kernel32 calls: SplitCommandLine breaks a Windows
 * command line by the Windows quoting rules, and CreateProcessA starts a script named in code page
 * 932 with escapes. The handles it returns are polled, waited on and closed, and the script writes
 * back the arguments it was given.
 */
#include "platform/win32/kernel32_process.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {R"("/a b/editor" "/c d/file.txt")", {"/a b/editor", "/c d/file.txt"}},
      {"  one\ttwo  ", {"one", "two"}},
      {R"(a\\b "c\"d" e\\\"f)", {R"(a\\b)", R"(c"d)", R"(e\"f)"}},
      {R"("x\\" y)", {R"(x\)", "y"}},
      {R"("say ""hi""")", {R"(say "hi")"}},
      {R"("")", {""}},
      {"", {}},
  };
  for (const auto &[line, arguments] : cases)
    EXPECT_EQ(win32::SplitCommandLine(line), arguments) << line;
}

class ProcessTest : public testing::Test {
protected:
  // The folder name holds a space, a full-width ＃ and é, which needs an escape, plus the test's
  // name, so each test gets a folder of its own.
  ProcessTest()
      : folder_(
            support::FreshFolder(std::string("process test ＃é ") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  fs::path Script(const std::string &body) const {
    // The script's own name holds a space, so the command line has to quote it.
    fs::path script = folder_ / "prog ram.sh";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  static std::string Quoted(const fs::path &path) {
    // value() throws if the path holds bytes that are no UTF-8; the quotes keep its spaces inside
    // one argument.
    return "\"" + win32::SystemFileName(path.string()).value() + "\"";
  }

  fs::path folder_;
};

TEST_F(ProcessTest, StartsTheProgramWithItsArgumentsAndReportsItsEnd) {
  // The script writes each argument followed by | beside itself, and sleeps so it is still running
  // when first polled.
  fs::path script = Script("printf '%s|' \"$@\" > \"$(dirname \"$0\")/out\"\nsleep 0.1\nexit 3\n");
  // $HOME;x goes unquoted and must arrive literally, showing no shell reads the line.
  std::string commandLine = Quoted(script) + " " + Quoted(folder_ / "a file.txt") + " $HOME;x";
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &process));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(process.hThread));
  EXPECT_TRUE(CloseHandle(process.hProcess));
  // The escaped file name comes back as its Linux path.
  EXPECT_EQ(support::ReadFile(folder_ / "out"), (folder_ / "a file.txt").string() + "|$HOME;x|");
}

TEST_F(ProcessTest, ProgramThatCannotStartFails) {
  fs::path notExecutable = folder_ / "plain.txt";
  std::ofstream(notExecutable) << "text";
  for (const fs::path &program : {folder_ / "missing", notExecutable}) {
    std::string commandLine = Quoted(program) + " arg";
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    EXPECT_FALSE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process))
        << program;
  }
  // A null handle fails both the wait and the close.
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
}

} // namespace
