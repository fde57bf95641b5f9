// The full-screen saver on a desktop of two monitors under openbox (the two-monitor server of
// tests/support/x_server.h): what it covers, and whose the keyboard and the pointer are while it
// runs.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPoint>

#include "e2e_fixture.h"
#include "running_saver.h"
#include "tests/support/files.h"

#include <filesystem>
#include <map>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using support::kPrimaryMonitor;
using support::kSecondMonitor;
using support::ReadFile;

// The saver's 4:3 picture on the primary monitor, between its bars.
constexpr int kPictureWidth = kPrimaryMonitor.height() * 4 / 3;
constexpr QRect kPicture(kPrimaryMonitor.x() + (kPrimaryMonitor.width() - kPictureWidth) / 2,
                         kPrimaryMonitor.y(), kPictureWidth, kPrimaryMonitor.height());
// Where a terminal lies on the other monitor, a point inside it, and a point far from that one.
constexpr QPoint kTerminalPlace(kSecondMonitor.x() + 80, kSecondMonitor.y() + 100);
constexpr QPoint kInTerminal(kTerminalPlace + QPoint(150, 120));
constexpr QPoint kFarOnTheOtherMonitor(kSecondMonitor.right() - 200, kSecondMonitor.bottom() - 100);

QImage ScreenPart(const QRect &part) { return support::Screenshot(support::ScreenRoot(), part); }

int NonBlackPixels(const QImage &picture) {
  int lit = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      lit += (picture.pixel(x, y) & 0xFFFFFFu) != 0;
  return lit;
}

bool ShowsFirefliesOnThePrimary() { return e2e::ShowsFireflies(e2e::Count(ScreenPart(kPicture))); }

// Whether the saver's picture shows three pictures that differ each from the one before, leaving
// out `spared` (where a box was, and its frame), and the saver still runs: it has been through
// its input loop since.
bool StillRunsAfterItsInput(support::Process &saver, const QRect &spared = {}) {
  const auto shot = [&spared] {
    QImage picture = ScreenPart(kPicture);
    QPainter(&picture).fillRect(spared.translated(-kPicture.topLeft()), Qt::black);
    return picture;
  };
  QImage last = shot();
  int changes = 0;
  support::WaitUntil([&] {
    QImage now = shot();
    changes += now != last;
    last = std::move(now);
    return changes >= 3;
  });
  return changes >= 3 && !support::WaitForExit(saver, 0ms);
}

// A word's letters as key names, then "Return": a command a shell runs.
void TypeCommand(const std::string &command) {
  std::vector<std::string> keys;
  for (char c : command)
    keys.push_back(c == ' ' ? "space" : std::string(1, c));
  keys.push_back("Return");
  support::TypeKeys(keys);
}

void ClickAt(const QPoint &point) {
  support::ClickInWindow(support::ScreenRoot(), point.x(), point.y());
}

class TwoMonitorSaverTest : public ::testing::Test {
protected:
  TwoMonitorSaverTest()
      : folder_(
            support::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())),
        windows_(folder_ / "Windows"), manager_(support::StartWindowManager()) {
    fs::create_directories(windows_);
  }

  support::Process StartSaver(const std::string &program = e2e::SaverProgram()) {
    return support::StartXClient({program, "/s"},
                                 {.environment = {{"SAYLOOM_MESSAGE_LOG", Log().string()},
                                                  {"WINDIR", windows_.string()},
                                                  {"SDL_AUDIODRIVER", "dummy"}}});
  }

  // The saver with its message boxes shown, as a user runs it.
  support::Process StartSaverShowingBoxes() {
    return support::StartXClient(
        {e2e::SaverProgram(), "/s"},
        {.environment = {{"WINDIR", windows_.string()}, {"SDL_AUDIODRIVER", "dummy"}}});
  }

  // A terminal on the other monitor, with a shell in the test's folder, once it shows there.
  support::Process StartTerminal() {
    const std::string place =
        "80x24+" + std::to_string(kTerminalPlace.x()) + "+" + std::to_string(kTerminalPlace.y());
    support::Process terminal = support::StartXClient(
        {"xterm", "-geometry", place, "-e", "sh", "-c", "cd \"$0\" && exec sh", folder_.string()});
    if (!support::WaitUntil([] { return NonBlackPixels(ScreenPart(kSecondMonitor)) > 0; }))
      throw std::runtime_error("xterm did not show on the other monitor");
    return terminal;
  }

  // Moves the pointer to and fro between two far points of the other monitor until the saver
  // ends.
  std::optional<int> SwingThePointerOnTheOtherMonitorUntilItEnds(support::Process &saver) {
    std::optional<int> code;
    support::WaitUntil([&] {
      support::MovePointer(kInTerminal.x(), kInTerminal.y());
      support::MovePointer(kFarOnTheOtherMonitor.x(), kFarOnTheOtherMonitor.y());
      code = support::WaitForExit(saver, 100ms);
      return code.has_value();
    });
    return code;
  }

  fs::path Log() const { return folder_ / "messages.log"; }

  support::TwoMonitorXServer server_;
  fs::path folder_;
  fs::path windows_;
  support::Process manager_;
};

} // namespace

TEST_F(TwoMonitorSaverTest, CoversTheOtherMonitorBlackWhileThePrimaryShowsThePicture) {
  support::Process terminal = StartTerminal();
  support::Process saver = StartSaver();
  ASSERT_TRUE(support::WaitUntil(ShowsFirefliesOnThePrimary)) << ReadFile(Log());
  const bool covered =
      support::WaitUntil([] { return NonBlackPixels(ScreenPart(kSecondMonitor)) == 0; });
  const QImage screen = support::Screenshot(support::ScreenRoot());
  const fs::path picture = fs::path(e2e::OutputFolder()) / "saver_on_two_monitors.png";
  screen.save(QString::fromStdString(picture.string()));
  EXPECT_TRUE(covered) << NonBlackPixels(screen.copy(kSecondMonitor))
                       << " pixels of the other monitor are not black; see " << picture;
  support::TypeKeys({"x"});
  EXPECT_EQ(support::WaitForExit(saver), 0);
  EXPECT_EQ(ReadFile(Log()), "");
}

TEST_F(TwoMonitorSaverTest, AMoveOnTheOtherMonitorEndsTheSaver) {
  support::MovePointer(kInTerminal.x(), kInTerminal.y());
  support::Process saver = StartSaver();
  ASSERT_TRUE(support::WaitUntil(ShowsFirefliesOnThePrimary)) << ReadFile(Log());
  ASSERT_TRUE(StillRunsAfterItsInput(saver));
  EXPECT_EQ(SwingThePointerOnTheOtherMonitorUntilItEnds(saver), 0);
}

// A command typed into the terminal would run in the test's folder: once the saver has gone, one
// more typed there runs after anything that reached it before, so what did not run never came.
// The window manager's keys reach the saver too.
TEST_F(TwoMonitorSaverTest, WithAnExitPassWordNothingTypedOnTheOtherMonitorReachesItsWindows) {
  e2e::RegisterExitPassWord(windows_, "Hotaru7");
  support::Process terminal = StartTerminal();
  support::Process saver = StartSaver();
  ASSERT_TRUE(support::WaitUntil(ShowsFirefliesOnThePrimary)) << ReadFile(Log());
  ClickAt(kInTerminal);
  TypeCommand("touch typed");
  support::TypeKeys({"alt+Tab"});
  TypeCommand("touch switched");
  // openbox's Super+D shows the desktop, which needs no pointer of its own.
  support::TypeKeys({"super+d"});
  EXPECT_TRUE(StillRunsAfterItsInput(saver))
      << "a click, keys or the window manager's keys ended or hid the saver";
  support::TypeKeys({"Delete", "H", "o", "t", "a", "r", "u", "7"});
  EXPECT_EQ(support::WaitForExit(saver), 0);

  ClickAt(kInTerminal);
  TypeCommand("touch after");
  ASSERT_TRUE(support::WaitUntil([&] { return fs::exists(folder_ / "after"); }))
      << "the terminal took no command after the saver";
  EXPECT_FALSE(fs::exists(folder_ / "typed")) << "keys typed into the terminal reached it";
  EXPECT_FALSE(fs::exists(folder_ / "switched")) << "Alt+Tab gave the terminal the keyboard";
}

TEST_F(TwoMonitorSaverTest, ABoxOverTheGrabbedFormTakesReturnAndTheSaverTakesTheInputAgain) {
  e2e::MusicThatSpoils music(windows_, folder_ / "music");
  support::Process saver = StartSaverShowingBoxes();
  ASSERT_TRUE(support::WaitUntil(ShowsFirefliesOnThePrimary));
  ASSERT_TRUE(music.SpoilOnceItPlays()) << "the saver loaded no piece";
  const support::Window box = e2e::WaitForBoxOf(saver);
  ASSERT_NE(box, 0u) << "no box came";
  music.Mend();
  const support::WindowState place = support::PlaceOnScreen(box);
  support::TypeKeys({"Return"});
  ASSERT_TRUE(support::WaitUntil([&] { return !support::StateOf(box).mapped; }))
      << "Return did not answer the box";
  const QRect spared =
      QRect(place.x, place.y, place.width, place.height).adjusted(-40, -40, 40, 40);
  EXPECT_TRUE(StillRunsAfterItsInput(saver, spared)) << "the saver stopped drawing after the box";
  EXPECT_EQ(SwingThePointerOnTheOtherMonitorUntilItEnds(saver), 0)
      << "the pointer was not the saver's again after the box";
}

// Another client's grab (an open menu) holds the keyboard all through the saver's start: the
// saver starts without it, says so in its debug log, and a key ends it once the keyboard is free.
TEST_F(TwoMonitorSaverTest, AKeyboardHeldByAnotherClientLeavesASaverThatStartsAndEndsByItsRules) {
  const fs::path copy = e2e::CopyOfProgram(folder_);
  support::Process grab = support::StartXClient({e2e::KeyboardGrabProgram()}, {.pipes = true});
  ASSERT_EQ(support::ReadLine(grab), "grabbed");
  support::Process saver = StartSaver(e2e::SaverProgramIn(copy));
  ASSERT_TRUE(support::WaitUntil(ShowsFirefliesOnThePrimary)) << ReadFile(Log());
  EXPECT_TRUE(support::WaitUntil([&] { return !ReadFile(copy / "ZQVexel_DebugLog.txt").empty(); }))
      << "the debug log does not tell of the refused grab";
  support::Kill(grab);
  EXPECT_EQ(e2e::TypeUntilItEnds(saver), 0);
  EXPECT_EQ(ReadFile(Log()), "");
}
