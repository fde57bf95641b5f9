/*
 * Drives the built installer end to end. Each test gets a scratch root holding a shipped folder,
 * with a copy of the installer and its files, and a drive whose WINDOWS folder the installer finds
 * through WINDIR. RunAndClick starts the program on a private X server with only the test's
 * environment, clicks Install or Cancel by window coordinates and waits for it to exit. The tests
 * then compare whole folder layouts, flattened by Tree or Files into path-to-contents maps, and
 * the message box and shell logs the program writes to files named in that environment. The
 * disk-full tests put a SmallDisk over the drive and return early when RanWithItsOwnMounts() is
 * true, and the last test creates the form inside this process.
 */
#include "installer/install_form.h"

#include "platform/vcl/dialogs.h"
#include "platform/win32/kernel32.h"
#include "tests/support/files.h"
#include "tests/support/gestures.h"
#include "tests/support/own_process.h"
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

// Expected window caption, and the caption OneMessage puts before each logged message.
const char kCaption[] = "ルミナーレのインストール";
// Each \\n pair is a backslash and an n, not a newline: the expected log keeps the whole message
// on one line, with its breaks written out.
const char kSuccess[] = "ルミナーレをインストールしました。\\n"
                        "「コントロールパネル」－「画面」(Windows Vista/7 では「個人設定」)－\\n"
                        "「スクリーンセーバー」で\\n"
                        "「ルミナーレ」を設定してください。";
const char kFailure[] = "ルミナーレのインストールに失敗しました。";

// The buttons' centres in the window: (48, 72) and (160, 72), both 81 x 33.
constexpr int kInstallX = 88;
// Each constant is a listed position plus half the button's size in integer division: 48 + 81 / 2
// = 88, 160 + 40 = 200 and, for both buttons, 72 + 33 / 2 = 88.
constexpr int kCancelX = 200;
constexpr int kButtonY = 88;

// Everything below the folder, as paths relative to it with their contents.
std::map<std::string, std::string> Tree(const fs::path &folder) {
  std::map<std::string, std::string> tree;
  // recursive_directory_iterator throws on a folder that does not exist, so an absent folder
  // compares as an empty tree instead.
  if (!fs::exists(folder))
    return tree;
  // Keys are relative paths such as SayloomLumivaneSaverData/Haikei.jpg; folders map to "<folder>"
  // so that an empty folder still shows in a comparison.
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    tree[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
  return tree;
}

// The files of Tree(), without the folders.
std::map<std::string, std::string> Files(const fs::path &folder) {
  std::map<std::string, std::string> files = Tree(folder);
  // Drops every entry holding the folder marker, so only files and their bytes are compared.
  std::erase_if(files, [](const auto &file) { return file.second == "<folder>"; });
  return files;
}

// `size` bytes that tell which file they came from.
std::string Bytes(const std::string &origin, std::size_t size) {
  std::string bytes;
  // Repeats the origin until it is at least size long, then cuts it: origin VBMP3.dll (9 bytes)
  // with size 20 takes three copies, 27 bytes, cut to 20.
  while (bytes.size() < size)
    bytes += origin;
  bytes.resize(size);
  return bytes;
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
    // Only WINDOWS and the shipped folder exist at the start; both data folders are left for the
    // test or the installer to make, which is why the cancel test can expect a drive holding
    // WINDOWS alone.
    fs::create_directories(windows_);
    fs::create_directories(shipped_);
    // The copy sits beside the shipped files, the folder the installer takes them from, as the
    // form test's SourceFolder check shows.
    fs::copy_file(SAYLOOM_INSTALLER_PROGRAM, shipped_ / "SayloomLumivaneSaverSetUp");
    for (const auto &[name, content] : ShippedFiles())
      WriteFile(shipped_ / name, content);
  }

  // Each shipped file has short contents of its own, so every installed file shows which source it
  // came from.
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
    // The installer gets this environment only, so sanitizer settings from the test's own
    // environment are passed on where they are set.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char *value = std::getenv(name))
        environment[name] = value;
    }
    // std::map::merge moves only keys the environment lacks, so a HOME or PATH already in the X
    // client environment wins over these; WINDIR points the installer at this fixture's WINDOWS
    // folder, and the log variables send message boxes and shell calls to files under the root.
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
    // A missing window fails the test, but the installer is still waited for, without a click.
    EXPECT_TRUE(window) << "the installer showed no window";
    if (window)
      support::ClickInWindow(*window, x, kButtonY);
    return support::WaitForExit(installer);
  }

  // Shipped files of a real installation's proportions (576 KiB in all), of their own bytes.
  void ShipLargeFiles() {
    // kib << 10 turns KiB into bytes: 300 + 100 + 8 + 40 + 120 + 8 = 576 KiB in all. Bytes starts
    // each file with its own name, so no two files share contents.
    for (const auto &[name, kib] :
         std::map<std::string, std::size_t>{{"ルミナーレ.scr", 300},
                                            {"VBMP3.dll", 100},
                                            {"ReadMe.txt", 8},
                                            {"SayloomLumivaneSaverData/Haikei.jpg", 40},
                                            {"SayloomLumivaneSaverData/sayloom.vla", 120},
                                            {"SayloomLumivaneSaverData/追加問題.txt", 8}})
      WriteFile(shipped_ / name, Bytes(name, kib << 10));
  }
  // Each shipped file where it is installed (relative to the drive), with what it holds there.
  std::map<std::string, std::string> InstalledFiles() const {
    // Reads the shipped folder at call time, so it reflects ShipLargeFiles only when called after
    // it. The saver and library go into WINDOWS, the picture, archive and ReadMe into its data
    // folder, and the proverbs file into the Brellwick data folder.
    std::map<std::string, std::string> installed;
    for (const char *name : {"ルミナーレ.scr", "VBMP3.dll"})
      installed["WINDOWS/" + std::string(name)] = ReadFile(shipped_ / name);
    for (const char *name : {"Haikei.jpg", "sayloom.vla"})
      installed["WINDOWS/SayloomLumivaneSaverData/" + std::string(name)] =
          ReadFile(shipped_ / "SayloomLumivaneSaverData" / name);
    installed["WINDOWS/SayloomLumivaneSaverData/ReadMe.txt"] = ReadFile(shipped_ / "ReadMe.txt");
    installed["Brellwick/SayloomLumivaneSaverData/追加問題.txt"] =
        ReadFile(shipped_ / "SayloomLumivaneSaverData" / "追加問題.txt");
    return installed;
  }
  // Called between installations so that each run's logs hold that run's lines alone.
  void ForgetTheLogs() const {
    fs::remove(root_ / "messages.log");
    fs::remove(root_ / "shell.log");
  }

  std::string Messages() const { return ReadFile(root_ / "messages.log"); }
  std::string ShellCalls() const { return ReadFile(root_ / "shell.log"); }
  // One logged message box: the caption, a tab, the text and a newline.
  std::string OneMessage(const char *text) const {
    return std::string(kCaption) + "\t" + text + "\n";
  }
  std::string ReadMeOpened() const {
    // The shell log line expected when the ReadMe is opened: tab-separated fields, with the
    // shipped ReadMe's path second, 1 last and the others empty. The path is the shipped copy's,
    // not the installed one.
    return "\t" + (shipped_ / "ReadMe.txt").string() + "\t\t\t1\n";
  }

  // These are read at call time, so a test may point windows_ and the data folders elsewhere
  // before RunAndClick, as the long-path test does.
  fs::path root_, shipped_, drive_, windows_, installedData_, userData_;
};

TEST_F(InstallerRun, FirstInstallMovesOlderUserFilesAndKeepsTheMovedProverbs) {
  WriteFile(installedData_ / "追加問題.txt", "user proverbs");
  WriteFile(installedData_ / "Settei.ini", "[AddWord]\r\nOnly=1\r\n");
  WriteFile(installedData_ / "Font.dat", "\x01");
  WriteFile(installedData_ / "record.dat", "old password");
  WriteFile(installedData_ / "Haikei.jpg", "old picture");

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  // Tree compares exactly. The user folder must hold the three moved files and nothing more. The
  // older folder keeps record.dat, has none of the moved files, and has its picture replaced by
  // the shipped one.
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
  // A successful install opens the shipped ReadMe once.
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
  // This settings file in the older data folder stays as it was, while the archive beside it is
  // replaced.
  WriteFile(installedData_ / "Settei.ini", "left behind");

  EXPECT_EQ(RunAndClick(kInstallX), 0);

  // The user folder already exists, so nothing in it is moved or overwritten, the shipped template
  // included.
  EXPECT_EQ(Tree(userData_), userFiles);
  EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), "new saver");
  EXPECT_EQ(ReadFile(windows_ / "VBMP3.dll"), "new library");
  EXPECT_EQ(ReadFile(installedData_ / "sayloom.vla"), "new archive");
  EXPECT_EQ(ReadFile(installedData_ / "Settei.ini"), "left behind");
  EXPECT_EQ(Messages(), OneMessage(kSuccess));
}

TEST_F(InstallerRun, MissingSaverFailsButCopiesTheOtherFiles) {
  fs::remove(shipped_ / "ルミナーレ.scr");

  // The exit code stays 0 even when the install fails; the failure shows only in the message and
  // in the ReadMe not being opened.
  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_FALSE(fs::exists(windows_ / "ルミナーレ.scr"));
  EXPECT_EQ(ReadFile(windows_ / "VBMP3.dll"), "new library");
  EXPECT_EQ(ReadFile(installedData_ / "Haikei.jpg"), "new picture");
  EXPECT_EQ(ReadFile(installedData_ / "sayloom.vla"), "new archive");
  EXPECT_EQ(ReadFile(installedData_ / "ReadMe.txt"), "new usage text");
  // With no user folder yet, the shipped template becomes the user's proverbs file.
  EXPECT_EQ(ReadFile(userData_ / "追加問題.txt"), "template");
  EXPECT_EQ(Messages(), OneMessage(kFailure));
  EXPECT_EQ(ShellCalls(), "");
}

TEST_F(InstallerRun, OnlyTheSaverDecidesSuccess) {
  for (const char *missing : {"VBMP3.dll", "ReadMe.txt"}) {
    SCOPED_TRACE(missing);
    // Each pass starts from an empty drive with both logs removed and both optional files shipped
    // again, so the previous pass's removal does not carry over.
    fs::remove_all(drive_);
    fs::create_directories(windows_);
    fs::remove(root_ / "messages.log");
    fs::remove(root_ / "shell.log");
    WriteFile(shipped_ / "VBMP3.dll", "new library");
    WriteFile(shipped_ / "ReadMe.txt", "new usage text");
    fs::remove(shipped_ / missing);

    EXPECT_EQ(RunAndClick(kInstallX), 0);

    EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), "new saver");
    // The missing file appears neither beside the saver nor in the data folder.
    EXPECT_FALSE(fs::exists(windows_ / missing));
    EXPECT_FALSE(fs::exists(installedData_ / missing));
    EXPECT_EQ(ReadFile(userData_ / "追加問題.txt"), "template");
    EXPECT_EQ(Messages(), OneMessage(kSuccess));
    EXPECT_EQ(ShellCalls(), ReadMeOpened());
  }
}

TEST_F(InstallerRun, CancelCopiesNothingAndCreatesNoFolder) {
  EXPECT_EQ(RunAndClick(kCancelX), 0);

  // Only the folder the fixture made remains: no data folder and no user folder.
  EXPECT_EQ(Tree(drive_), (std::map<std::string, std::string>{{"WINDOWS", "<folder>"}}));
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(ShellCalls(), "");
}

// Linux paths may be far longer than the 260 characters of a Windows folder.
TEST_F(InstallerRun, InstallsIntoAWindowsFolderLongerThanWindowsAllows) {
  // Two 150-character levels put the folder well past 260 characters. The user folder is placed as
  // in the fixture, under the Windows folder's parent.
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

// Whichever file the disk fills up in, each installed file is whole or absent.
TEST_F(InstallerRun, AFreshInstallOnATooSmallDiskLeavesEveryFileWholeOrAbsent) {
  if (support::RanWithItsOwnMounts())
    return;
  ShipLargeFiles();
  // Taken once, from the 576 KiB that ShipLargeFiles shipped, before any disk is made.
  const std::map<std::string, std::string> installed = InstalledFiles();
  // The sizes lie below the 576 KiB the install needs, so each pass runs out of room at a
  // different point. Each pass makes its own SmallDisk, which ends with the pass.
  for (const std::uint64_t kib : {16, 96, 200, 360}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    support::SmallDisk disk(drive_, kib);
    // WINDOWS is made again after the disk is set up over the drive.
    fs::create_directories(windows_);
    ForgetTheLogs();

    EXPECT_EQ(RunAndClick(kInstallX), 0);

    // An absent file passes. A present one must be at an expected place with exactly the shipped
    // bytes, so a cut-off copy fails.
    for (const auto &[path, content] : Files(drive_)) {
      const auto expected = installed.find(path);
      EXPECT_TRUE(expected != installed.end() && content == expected->second)
          << path << " holds " << content.size() << " bytes that were not shipped so";
    }
    // At every size the saver is absent and the failure is reported.
    EXPECT_FALSE(fs::exists(windows_ / "ルミナーレ.scr"));
    EXPECT_EQ(Messages(), OneMessage(kFailure));
  }
}

// The older layout's added proverbs do not fit beside the program side: they stay where they
// were, whole, the user is told, and once there is room the next installation moves them.
TEST_F(InstallerRun, OlderUserFilesOnANearlyFullDiskAreKeptAndMovedOnceThereIsRoom) {
  if (support::RanWithItsOwnMounts())
    return;
  ShipLargeFiles();
  // A 2048 KiB disk; the user files below go into the older data folder on it.
  support::SmallDisk disk(drive_, 2048);
  const std::map<std::string, std::string> userFiles = {
      {"追加問題.txt", Bytes("user proverbs", 700 << 10)},
      {"Settei.ini", "[AddWord]\r\nOnly=1\r\n"},
      {"Font.dat", "\x01"}};
  for (const auto &[name, content] : userFiles)
    WriteFile(installedData_ / name, content);
  // Room for the program side and the two small user files, not for the proverbs.
  WriteFile(drive_ / "filler", std::string(disk.FreeBytes() - (640 << 10), 'f'));

  // The filler left 640 KiB, 655360 bytes, free. That holds the 576 KiB program side and the two
  // small files but not the 700 KiB (716800-byte) proverbs.
  EXPECT_EQ(RunAndClick(kInstallX), 0);

  // The proverbs not moving counts as a failure, although the saver itself is installed, as
  // checked below.
  EXPECT_EQ(Messages(), OneMessage(kFailure));
  EXPECT_EQ(ShellCalls(), "");
  // The proverbs stay whole in the older folder; only Settei.ini and Font.dat reached the user
  // folder.
  EXPECT_EQ(ReadFile(installedData_ / "追加問題.txt"), userFiles.at("追加問題.txt"));
  EXPECT_EQ(Files(userData_),
            (std::map<std::string, std::string>{{"Settei.ini", userFiles.at("Settei.ini")},
                                                {"Font.dat", userFiles.at("Font.dat")}}));
  EXPECT_EQ(ReadFile(windows_ / "ルミナーレ.scr"), ReadFile(shipped_ / "ルミナーレ.scr"));

  // With the filler gone there is room, and the next run moves the proverbs and reports success.
  fs::remove(drive_ / "filler");
  ForgetTheLogs();
  EXPECT_EQ(RunAndClick(kInstallX), 0);

  EXPECT_EQ(Messages(), OneMessage(kSuccess));
  // All three files now sit in the user folder, and none is left in the older one.
  EXPECT_EQ(Files(userData_), userFiles);
  for (const auto &[name, content] : userFiles)
    EXPECT_FALSE(fs::exists(installedData_ / name)) << name;
}

TEST(InstallForm, WelcomeWindowShowsTwoLinesAndBothButtons) {
  // Runs inside this process rather than through the built program; the scope provides the
  // Application that creates Form1.
  vcl::ApplicationScope scope;
  Application->CreateForm(Form1);
  // Captions are held in code page 932 and converted to UTF-8 to compare with the literals.
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->Caption()), kCaption);
  // The label breaks its two lines with a lone carriage return.
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->Label1->Caption()),
            "ルミナーレのインストールを開始します。\r「インストール」ボタンを押してください。");
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->ButtonInst->Caption()), "インストール");
  EXPECT_EQ(win32::Cp932ToUtf8(Form1->ButtonCancel->Caption()), "キャンセル");
  EXPECT_EQ(Form1->ClientWidth(), 337);
  EXPECT_EQ(Form1->ClientHeight(), 122);
  // The installer's source folder is the folder its program runs from.
  EXPECT_EQ(Form1->SourceFolder, win32::ProgramFolder());
}

} // namespace
