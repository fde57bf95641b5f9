/*
 * Runs the saver program as a real X client with various command-line switches and checks its exit
 * code, its window and the message boxes it shows. Each test gets a fresh folder holding an empty
 * Windows directory, passed as WINDIR. A message log path is passed in SAYLOOM_MESSAGE_LOG, and
 * the program writes each box it shows there. StartSaver puts the saver path before the switches.
 * ClearMessages deletes the log between cases so each case reads only its own lines.
 */
#include <gtest/gtest.h>

#include "e2e_fixture.h"

#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
  // The folder is named after the running test, so tests never share logs or WINDIR.
  CommandLineTest()
      : folder_(
            support::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(folder_ / "Windows");
  }

  support::Process StartSaver(const std::vector<std::string> &switches) {
    std::vector<std::string> arguments = {e2e::SaverProgram()};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return support::StartXClient(arguments,
                                 {.environment = {{"SAYLOOM_MESSAGE_LOG", Log()},
                                                  {"WINDIR", (folder_ / "Windows").string()}}});
  }

  // The boxes the program showed: one line each, caption, tab, text.
  std::string Messages() const { return support::ReadFile(Log()); }

  // Removing a file that does not exist is not an error for std::filesystem::remove, so this may
  // run before the first start.
  void ClearMessages() { std::filesystem::remove(Log()); }

  std::string Log() const { return (folder_ / "messages.log").string(); }

  std::filesystem::path folder_;
};

// Brackets keep case labels unambiguous: {"/x", "/c"} prints as [/x][/c], and an empty list prints
// nothing.
std::string Joined(const std::vector<std::string> &switches) {
  std::string text;
  for (const std::string &s : switches)
    text += "[" + s + "]";
  return text;
}

} // namespace

// The log is checked once after all seven cases, so none of them may show any box. This includes
// near misses like /s:1, /pp and S.
TEST_F(CommandLineTest, AnyOtherFirstArgumentEndsAtOnceWithCodeZeroAndNoMessage) {
  for (std::vector<std::string> switches : std::vector<std::vector<std::string>>{
           {"/s:1"}, {"-s"}, {"/x"}, {"s"}, {"/pp"}, {"/x", "/c"}, {"S"}}) {
    support::Process saver = StartSaver(switches);
    EXPECT_EQ(support::WaitForExit(saver), 0) << Joined(switches);
  }
  EXPECT_EQ(Messages(), "");
}

// A missing or non-integer window number after /p or /P exits with 1 and shows an application
// error box naming EConvertError. The bad argument is quoted in the box, and a missing one is
// quoted as ''.
TEST_F(CommandLineTest, PreviewWithoutAWindowNumberShowsTheConversionErrorAndEndsWithCodeOne) {
  struct Case {
    std::vector<std::string> switches;
    std::string shown;
  } cases[] = {
      {{"/p"}, "''"},
      {{"/P", "abc"}, "'abc'"},
      {{"/p", "12x"}, "'12x'"},
  };
  for (const Case &c : cases) {
    ClearMessages();
    support::Process saver = StartSaver(c.switches);
    EXPECT_EQ(support::WaitForExit(saver), 1) << Joined(c.switches);
    std::string messages = Messages();
    EXPECT_EQ(messages.rfind("アプリケーション エラー\t", 0), 0u) << messages;
    EXPECT_NE(messages.find("EConvertError"), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.shown + " は整数ではありません\n"), std::string::npos) << messages;
  }
}

// Here the number parses but names no live window: 0, a negative value, or a destroyed window's
// id. The host prints its window id first and answers "destroyed" only after its window is gone,
// so the id is stale before any saver starts.
TEST_F(CommandLineTest, PreviewOfAHandleThatNamesNoWindowFailsTheSameWay) {
  support::Process host = support::StartXClient({e2e::HostWindowProgram()}, {.pipes = true});
  std::string closedWindow = support::ReadLine(host);
  support::WriteLine(host, "destroy");
  EXPECT_EQ(support::ReadLine(host), "destroyed");
  for (std::string handle : {std::string("0"), std::string("-5"), closedWindow}) {
    ClearMessages();
    support::Process saver = StartSaver({"/p", handle});
    EXPECT_EQ(support::WaitForExit(saver), 1) << handle;
    EXPECT_EQ(Messages().rfind("アプリケーション エラー\t", 0), 0u) << Messages();
  }
}

// No switch, and every /c form including :1234 and x suffixes, opens a window narrower than the
// screen. Closing that window ends the program with 0.
TEST_F(CommandLineTest, SettingsDialogOpensWithNoArgumentAndForEverySlashC) {
  for (std::vector<std::string> switches :
       std::vector<std::vector<std::string>>{{}, {"/c"}, {"/C"}, {"/c:1234"}, {"/cx"}}) {
    support::Process saver = StartSaver(switches);
    std::optional<support::Window> dialog = support::WaitForWindowOf(saver.pid);
    ASSERT_TRUE(dialog) << Joined(switches);
    EXPECT_LT(support::StateOf(*dialog).width, support::ScreenSize().width) << Joined(switches);
    support::RequestClose(*dialog);
    EXPECT_EQ(support::WaitForExit(saver), 0) << Joined(switches);
  }
}

// The size is polled until it equals the screen, and only then is a key sent. The saver must end
// with 0.
TEST_F(CommandLineTest, SaverRunsFullScreenUntilAKeyIsTyped) {
  for (std::string saverSwitch : {"/s", "/S"}) {
    support::Process saver = StartSaver({saverSwitch});
    std::optional<support::Window> form = support::WaitForWindowOf(saver.pid);
    ASSERT_TRUE(form) << saverSwitch << " " << Messages();
    // The form is first shown at its own size, then goes full screen as the saver starts.
    const support::WindowState screen = support::ScreenSize();
    EXPECT_TRUE(support::WaitUntil([&] {
      const support::WindowState state = support::StateOf(*form);
      return state.width == screen.width && state.height == screen.height;
    })) << saverSwitch;
    support::SendKey(*form, "a");
    EXPECT_EQ(support::WaitForExit(saver), 0) << saverSwitch;
  }
}

// With no X display at all (no DISPLAY, and Qt left to its X platform as on a desktop): a switch
// that opens no window still ends with 0, every other says why it cannot run and ends with 1.
TEST_F(CommandLineTest, WithoutADisplayOnlyASwitchThatOpensNoWindowRuns) {
  // The installer sits beside the saver in the dist folder and must fail the same way.
  const std::string installer =
      (std::filesystem::path(e2e::SaverProgram()).parent_path() / "SayloomLumivaneSaverSetUp")
          .string();
  struct Case {
    std::vector<std::string> arguments;
    int code;
  } cases[] = {
      {{e2e::SaverProgram(), "/x"}, 0},      {{e2e::SaverProgram(), "/s"}, 1},
      {{e2e::SaverProgram(), "/c"}, 1},      {{e2e::SaverProgram()}, 1},
      {{e2e::SaverProgram(), "/p", "1"}, 1}, {{installer}, 1},
  };
  // With onlyThisEnvironment, nothing else is inherited, so DISPLAY is absent.
  std::map<std::string, std::string> environment = {{"HOME", folder_.string()},
                                                    {"WINDIR", (folder_ / "Windows").string()},
                                                    {"SDL_AUDIODRIVER", "dummy"}};
  // A sanitizer build's options (its leak suppressions) still reach the programs.
  for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char *value = std::getenv(name))
      environment[name] = value;
  for (const Case &c : cases) {
    // The program's standard error comes through the shell onto the pipe the test reads.
    std::vector<std::string> arguments = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    support::Process program = support::Start(
        arguments, {.environment = environment, .onlyThisEnvironment = true, .pipes = true});
    // Only the first output line is read: empty for the case that succeeds, the no-display message
    // for every other.
    const std::string said = support::ReadLine(program);
    EXPECT_EQ(support::WaitForExit(program), c.code) << Joined(c.arguments) << said;
    if (c.code == 0)
      EXPECT_EQ(said, "") << Joined(c.arguments);
    else
      EXPECT_NE(said.find("no display could be opened"), std::string::npos)
          << Joined(c.arguments) << said;
  }
}
