#include "installer/install_form.h"

#include "platform/vcl/dialogs.h"
#include "platform/win32/kernel32.h"
#include "tests/support/files.h"
#include "tests/support/gestures.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using support::ReadFile;
using support::WriteFile;

const char kCaption[] = "ルミナーレのインストール";
const char kSuccess[] = "ルミナーレをインストールしました。\\n"
                        "「コントロールパネル」－「画面」(Windows Vista/7 では「個人設定」)－\\n"
                        "「スクリーンセーバー」で\\n"
                        "「ルミナーレ」を設定してください。";
const char kFailure[] = "ルミナーレのインストールに失敗しました。";

// The buttons' centres in the window: (48, 72) and (160, 72), both 81 x 33.
constexpr int kInstallX = 88;
constexpr int kCancelX = 200;
constexpr int kButtonY = 88;

// Everything below the folder, as paths relative to it with their contents.
std::map<std::string, std::string> Tree(const fs::path &folder) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(folder))
    return tree;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    tree[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
  return tree;
}

// A shipped folder with the installer in it, a Windows folder inside a drive of its own, and the
// message box and shell logs of one run of the program.
class InstallerRun : public ::testing::Test {
protected:
  InstallerRun() {
    root_ = support::FreshFolder("installer_test");
    shipped_ = root_ / "shipped";
    drive_ = root_ / "drive";
    windows_ = drive_ / "WINDOWS";
    installedData_ = windows_ / "SayloomLumivaneSaverData";
    userData_ = drive_ / "Brellwick" / "SayloomLumivaneSaverData";
    fs::create_directories(windows_);
    fs::create_directories(shipped_);
    fs::copy_file(SAYLOOM_INSTALLER_PROGRAM, shipped_ / "SayloomLumivaneSaverSetUp");
    for (const auto &[name, content] : ShippedFiles())
      WriteFile(shipped_ / name, content);
  }

  static std::map<std::string, std::string> ShippedFiles() {
    return {{"ルミナーレ.scr", "new saver"},
            {"VBMP3.dll", "new library"},
            {"ReadMe.txt", "new usage text"},
            {"SayloomLumivaneSaverData/Haikei.jpg", "new picture"},
            {"SayloomLumivaneSaverData/sayloom.vla", "new archive"},
            {"SayloomLumivaneSaverData/追加問題.txt", "template"}};
  }

  // Starts the installer on the private X server, with an environment of the test's making
  // only (and the sanitizers' options of a sanitizer build), and clicks the button at `x`;
  // returns its exit code.
  std::optional<int> RunAndClick(int x) {
    std::map<std::string, std::string> environment = support::XClientEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char *value = std::getenv(name))
        environment[name] = value;
    }
    environment.merge(std::map<std::string, std::string>{
        {"HOME", root_.string()},
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
        {"WINDIR", windows_.string()},
        {vcl::kMessageLogVariable, (root_ / "messages.log").string()},
        {"SAYLOOM_SHELL_LOG", (root_ / "shell.log").string()}});
    support::Process installer =
        support::Start({(shipped_ / "SayloomLumivaneSaverSetUp").string()},
                       {.environment = environment, .onlyThisEnvironment = true});
    const std::optional<support::Window> window = support::WaitForWindowOf(installer.pid);
    EXPECT_TRUE(window) << "the installer showed no window";
    if (window)
      support::ClickInWindow(*window, x, kButtonY);
    return support::WaitForExit(installer);
  }

  std::string Messages() const { return ReadFile(root_ / "messages.log"); }
  std::string ShellCalls() const { return ReadFile(root_ / "shell.log"); }
  std::string OneMessage(const char *text) const {
    return std::string(kCaption) + "\t" + text + "\n";
  }
  std::string ReadMeOpened() const {
    return "\t" + (shipped_ / "ReadMe.txt").string() + "\t\t\t1\n";
  }

  fs::path root_, shipped_, drive_, windows_, installedData_, userData_;
};

TEST_F(InstallerRun, FirstInstallMovesOlderUserFilesAndKeepsTheMovedProverbs) {
  WriteFile(installedData_ / "追加問題.txt", "user proverbs");
  WriteFile(installedData_ / "Settei.ini", "[AddWord]\r\nOnly=1\r\n");
  WriteFile(installedData_ / "Font.dat", "\x01");
  WriteFile(installedData_ / "record.dat", "old password");
  WriteFile(installedData_ / "Haikei.jpg", "old picture");

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_EQ(Tree(userData_),
            (std::map<std::string, std::string>{{"追加問題.txt", "user proverbs"},
                                                {"Settei.ini", "[AddWord]\r\nOnly=1\r\n"},
                                                {"Font.dat", "\x01"}}));
  EXPECT_EQ(Tree(windows_), (std::map<std::string, std::string>{
                                {"ルミナーレ.scr", "new saver"},
                                {"VBMP3.dll", "new library"},
                                {"SayloomLumivaneSaverData", "<folder>"},
                                {"SayloomLumivaneSaverData/Haikei.jpg", "new picture"},
                                {"SayloomLumivaneSaverData/sayloom.vla", "new archive"},
                                {"SayloomLumivaneSaverData/ReadMe.txt", "new usage text"},
                                {"SayloomLumivaneSaverData/record.dat", "old password"}}));
  EXPECT_EQ(Messages(), OneMessage(kSuccess));
  EXPECT_EQ(ShellCalls(), ReadMeOpened());
}

TEST_F(InstallerRun, SecondInstallReplacesTheProgramSideAndKeepsUserFiles) {
  std::map<std::string, std::string> userFiles = {{"追加問題.txt", "user proverbs"},
                                                  {"Settei.ini", "[Font]\r\nCharset=128\r\n"},
                                                  {"Font.dat", "\x02"},
                                                  {"record.dat", "password"}};
  for (const auto &[name, content] : userFiles)
    WriteFile(userData_ / name, content);
  WriteFile(windows_ / "ルミナーレ.scr", "old saver");
  WriteFile(windows_ / "VBMP3.dll", "old library");
  WriteFile(installedData_ / "sayloom.vla", "old archive");
  WriteFile(installedData_ / "Settei.ini", "left behind");

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_EQ(Tree(userData_), userFiles);
  EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), "new saver");
  EXPECT_EQ(ReadFile(windows_ / "VBMP3.dll"), "new library");
  EXPECT_EQ(ReadFile(installedData_ / "sayloom.vla"), "new archive");
  EXPECT_EQ(ReadFile(installedData_ / "Settei.ini"), "left behind");
  EXPECT_EQ(Messages(), OneMessage(kSuccess));
}

TEST_F(InstallerRun, MissingSaverFailsButCopiesTheOtherFiles) {
  fs::remove(shipped_ / "ルミナーレ.scr");

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_FALSE(fs::exists(windows_ / "ルミナーレ.scr"));
  EXPECT_EQ(ReadFile(windows_ / "VBMP3.dll"), "new library");
  EXPECT_EQ(ReadFile(installedData_ / "Haikei.jpg"), "new picture");
  EXPECT_EQ(ReadFile(installedData_ / "sayloom.vla"), "new archive");
  EXPECT_EQ(ReadFile(installedData_ / "ReadMe.txt"), "new usage text");
  EXPECT_EQ(ReadFile(userData_ / "追加問題.txt"), "template");
  EXPECT_EQ(Messages(), OneMessage(kFailure));
  EXPECT_EQ(ShellCalls(), "");
}

TEST_F(InstallerRun, OnlyTheSaverDecidesSuccess) {
  for (const char *missing : {"VBMP3.dll", "ReadMe.txt"}) {
    SCOPED_TRACE(missing);
    fs::remove_all(drive_);
    fs::create_directories(windows_);
    fs::remove(root_ / "messages.log");
    fs::remove(root_ / "shell.log");
    WriteFile(shipped_ / "VBMP3.dll", "new library");
    WriteFile(shipped_ / "ReadMe.txt", "new usage text");
    fs::remove(shipped_ / missing);

    EXPECT_EQ(RunAndClick(kInstallX), 0);

    EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), "new saver");
    EXPECT_FALSE(fs::exists(windows_ / missing));
    EXPECT_FALSE(fs::exists(installedData_ / missing));
    EXPECT_EQ(ReadFile(userData_ / "追加問題.txt"), "template");
    EXPECT_EQ(Messages(), OneMessage(kSuccess));
    EXPECT_EQ(ShellCalls(), ReadMeOpened());
  }
}

TEST_F(InstallerRun, CancelCopiesNothingAndCreatesNoFolder) {
  EXPECT_EQ(RunAndClick(kCancelX), 0);

  EXPECT_EQ(Tree(drive_), (std::map<std::string, std::string>{{"WINDOWS", "<folder>"}}));
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(ShellCalls(), "");
}

// Linux paths may be far longer than the 260 characters of a Windows folder.
TEST_F(InstallerRun, InstallsIntoAWindowsFolderLongerThanWindowsAllows) {
  windows_ = drive_ / std::string(150, 'w') / std::string(150, 'W');
  installedData_ = windows_ / "SayloomLumivaneSaverData";
  userData_ = drive_ / std::string(150, 'w') / "Brellwick" / "SayloomLumivaneSaverData";
  fs::create_directories(windows_);

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), "new saver");
  EXPECT_EQ(ReadFile(installedData_ / "sayloom.vla"), "new archive");
  EXPECT_EQ(ReadFile(userData_ / "追加問題.txt"), "template");
  EXPECT_EQ(Messages(), OneMessage(kSuccess));
}

TEST(InstallForm, WelcomeWindowShowsTwoLinesAndBothButtons) {
  vcl::ApplicationScope scope;
  Application->CreateForm(Form1);
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->Caption()), kCaption);
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->Label1->Caption()),
            "ルミナーレのインストールを開始します。\r「インストール」ボタンを押してください。");
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->ButtonInst->Caption()), "インストール");
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->ButtonCancel->Caption()), "キャンセル");
  EXPECT_EQ(Form1->ClientWidth(), 337);
  EXPECT_EQ(Form1->ClientHeight(), 122);
  EXPECT_EQ(Form1->SourceFolder, win32::ProgramFolder());
}

} // namespace
