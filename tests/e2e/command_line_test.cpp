#include <gtest/gtest.h>

#include "e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
  CommandLineTest()
      : folder_(std::filesystem::path(e2e::OutputFolder()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "Windows");
  }

  e2e::Process StartSaver(const std::vector<std::string> &switches) {
    std::vector<std::string> arguments = {e2e::SaverProgram()};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return e2e::Start(arguments,
                      {{"SAYLOOM_MESSAGE_LOG", Log()}, {"WINDIR", (folder_ / "Windows").string()}});
  }

  // The boxes the program showed: one line each, caption, tab, text.
  std::string Messages() const {
    std::ifstream file(Log());
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  void ClearMessages() { std::filesystem::remove(Log()); }

  std::string Log() const { return (folder_ / "messages.log").string(); }

  std::filesystem::path folder_;
};

std::string Joined(const std::vector<std::string> &switches) {
  std::string text;
  for (const std::string &s : switches)
    text += "[" + s + "]";
  return text;
}

} // namespace

TEST_F(CommandLineTest, AnyOtherFirstArgumentEndsAtOnceWithCodeZeroAndNoMessage) {
  for (std::vector<std::string> switches : std::vector<std::vector<std::string>>{
           {"/s:1"}, {"-s"}, {"/x"}, {"s"}, {"/pp"}, {"/x", "/c"}, {"S"}}) {
    e2e::Process saver = StartSaver(switches);
    EXPECT_EQ(e2e::WaitForExit(saver, 5s), 0) << Joined(switches);
  }
  EXPECT_EQ(Messages(), "");
}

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
    e2e::Process saver = StartSaver(c.switches);
    EXPECT_EQ(e2e::WaitForExit(saver, 5s), 1) << Joined(c.switches);
    std::string messages = Messages();
    EXPECT_EQ(messages.rfind("アプリケーション エラー\t", 0), 0u) << messages;
    EXPECT_NE(messages.find("EConvertError"), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.shown + " は整数ではありません\n"), std::string::npos) << messages;
  }
}

TEST_F(CommandLineTest, PreviewOfAHandleThatNamesNoWindowFailsTheSameWay) {
  e2e::Process host = e2e::Start({e2e::HostWindowProgram()}, {}, true);
  std::string closedWindow = e2e::ReadLine(host);
  e2e::WriteLine(host, "destroy");
  EXPECT_EQ(e2e::ReadLine(host), "destroyed");
  for (std::string handle : {std::string("0"), std::string("-5"), closedWindow}) {
    ClearMessages();
    e2e::Process saver = StartSaver({"/p", handle});
    EXPECT_EQ(e2e::WaitForExit(saver, 5s), 1) << handle;
    EXPECT_EQ(Messages().rfind("アプリケーション エラー\t", 0), 0u) << Messages();
  }
}

TEST_F(CommandLineTest, SettingsDialogOpensWithNoArgumentAndForEverySlashC) {
  for (std::vector<std::string> switches :
       std::vector<std::vector<std::string>>{{}, {"/c"}, {"/C"}, {"/c:1234"}, {"/cx"}}) {
    e2e::Process saver = StartSaver(switches);
    std::optional<e2e::Window> dialog = e2e::WaitForWindowOf(saver.pid, 10s);
    ASSERT_TRUE(dialog) << Joined(switches);
    EXPECT_LT(e2e::StateOf(*dialog).width, 1024) << Joined(switches);
    e2e::RequestClose(*dialog);
    std::optional<int> code = e2e::WaitForExit(saver, 5s);
    EXPECT_EQ(code, 0) << Joined(switches);
  }
}

TEST_F(CommandLineTest, SaverRunsFullScreenUntilAKeyIsTyped) {
  for (std::string saverSwitch : {"/s", "/S"}) {
    e2e::Process saver = StartSaver({saverSwitch});
    std::optional<e2e::Window> form = e2e::WaitForWindowOf(saver.pid, 10s);
    ASSERT_TRUE(form) << saverSwitch << " " << Messages();
    // The form is first shown at its own size, then goes full screen as the saver starts.
    e2e::WindowState state = e2e::StateOf(*form);
    for (int wait = 0; wait < 100 && state.width != 1024; ++wait) {
      std::this_thread::sleep_for(50ms);
      state = e2e::StateOf(*form);
    }
    EXPECT_EQ(state.width, 1024);
    EXPECT_EQ(state.height, 768);
    std::this_thread::sleep_for(700ms); // input is ignored for a moment after start-up
    e2e::PressKey(*form, "a");
    std::optional<int> code = e2e::WaitForExit(saver, 5s);
    EXPECT_EQ(code, 0) << saverSwitch;
  }
}
