// The full-screen saver as a user runs it: started with /s, looked at, and ended with real mouse
// and keyboard input through the X server.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "e2e_fixture.h"
#include "platform/win32/cp932.h"
#include "running_saver.h"
#include "tests/support/files.h"
#include "tests/support/gestures.h"
#include "tests/support/jpeg_builder.h"
#include "tests/support/music_files.h"
#include "tests/support/sound_server.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using support::ReadFile;

constexpr int ModeWidth = 800;
constexpr int ModeHeight = 600;

using e2e::Count;
using e2e::PictureCounts;
using e2e::ShowsFireflies;

class SaverRunTest : public ::testing::Test {
protected:
  SaverRunTest()
      : folder_(
            support::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())),
        windows_(folder_ / "Windows"),
        userData_(folder_ / "Brellwick" / "SayloomLumivaneSaverData") {
    fs::create_directories(windows_);
    screen_ = support::ScreenSize();
  }

  support::Process StartSaver(const std::string &program = e2e::SaverProgram(),
                              const std::string &windows = {}) {
    return support::StartXClient(
        {program, "/s"}, {.environment = {{"SAYLOOM_MESSAGE_LOG", Log().string()},
                                          {"WINDIR", windows.empty() ? windows_.string() : windows},
                                          {"SDL_AUDIODRIVER", "dummy"}}});
  }

  // The saver playing on the test's own sound server.
  support::Process StartSaverOn(const support::SoundServer &server) {
    std::map<std::string, std::string> environment = server.ClientEnvironment();
    environment.emplace("SAYLOOM_MESSAGE_LOG", Log().string());
    environment.emplace("WINDIR", windows_.string());
    return support::StartXClient({e2e::SaverProgram(), "/s"}, {.environment = environment});
  }

  // The saver with its message boxes shown, as a user runs it.
  support::Process StartSaverShowingBoxes() {
    return support::StartXClient(
        {e2e::SaverProgram(), "/s"},
        {.environment = {{"WINDIR", windows_.string()}, {"SDL_AUDIODRIVER", "dummy"}}});
  }

  // Waits until the saver covers the screen and shows its fireflies; returns its window.
  support::Window WaitForFireflies(const support::Process &saver) {
    std::optional<support::Window> form = support::WaitForWindowOf(saver.pid);
    EXPECT_TRUE(form) << ReadFile(Log());
    if (!form)
      return 0;
    const bool shown = support::WaitUntil([&] {
      const support::WindowState state = support::StateOf(*form);
      return state.width == screen_.width && state.height == screen_.height &&
             ShowsFireflies(Count(support::Screenshot(*form)));
    });
    EXPECT_TRUE(shown) << "the saver showed no fireflies full screen";
    return *form;
  }

  // A screen point for a point of the saver's 800 x 600 picture (the screen here is 4:3, so the
  // picture fills it), rounded up so that it maps back onto that same point.
  int ScreenX(int x) const { return (x * screen_.width + ModeWidth - 1) / ModeWidth; }
  int ScreenY(int y) const { return (y * screen_.height + ModeHeight - 1) / ModeHeight; }
  void MoveTo(int x, int y) { support::MovePointer(ScreenX(x), ScreenY(y)); }

  // Whether the saver still runs once it has handled what it was given: it has drawn a few new
  // frames, and so been through its input loop, since.
  bool StillRunsAfterItsInput(support::Process &saver, support::Window form) {
    return support::WaitForNewPictures(form, 3) && !support::WaitForExit(saver, 0ms);
  }

  // Moves the pointer to and fro between two far points until the saver ends. However the
  // platform merges the moves, the saver sees two points more than 10 pixels apart.
  std::optional<int> SwingThePointerUntilItEnds(support::Process &saver) {
    std::optional<int> code;
    support::WaitUntil([&] {
      MoveTo(200, 150);
      MoveTo(600, 450);
      code = support::WaitForExit(saver, 100ms);
      return code.has_value();
    });
    return code;
  }

  void RegisterExitPassWord(const std::string &passWord) {
    e2e::RegisterExitPassWord(windows_, passWord);
  }

  // The program, its library and its data in a folder of their own, to be spoilt there.
  fs::path CopyOfProgram() { return e2e::CopyOfProgram(folder_); }

  fs::path Log() const { return folder_ / "messages.log"; }

  // The Windows folder, and the user's data beside it.
  void UseWindowsFolder(const fs::path &windows) {
    windows_ = windows;
    userData_ = windows.parent_path() / "Brellwick" / "SayloomLumivaneSaverData";
    fs::create_directories(windows_);
  }

  fs::path folder_;
  fs::path windows_;
  fs::path userData_;
  support::WindowState screen_;
};

} // namespace

TEST_F(SaverRunTest, ShowsFirefliesOverTheNightFullScreen) {
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  // Still so once the fireflies have flown a while. They blink, and a proverb of few kana has few
  // of them, so one shot can catch too little glow: it is taken again until it shows them.
  ASSERT_TRUE(support::WaitForNewPictures(form, 30));
  QImage shot;
  const bool shown = support::WaitUntil([&] {
    shot = support::Screenshot(form);
    return ShowsFireflies(Count(shot));
  });
  const fs::path picture = fs::path(e2e::OutputFolder()) / "saver_running.png";
  shot.save(QString::fromStdString(picture.string()));
  const PictureCounts counts = Count(shot);
  EXPECT_TRUE(shown) << "red " << counts.red << ", glow " << counts.glow << ", night "
                     << counts.night << "; see " << picture;
  EXPECT_EQ(ReadFile(Log()), "");
}

// The font chooser lists the colour emoji face, which has no outline to draw, and stores it with
// character set 0: the saver still starts with it, shows its kana and leaves its debug log empty.
TEST_F(SaverRunTest, ShowsTheKanaWithAStoredFaceOfColourPicturesOnly) {
  fs::create_directories(userData_);
  std::ofstream(userData_ / "Settei.ini", std::ios::binary)
      << "[Font]\r\nName=Noto Color Emoji\r\nCharset=0\r\n";
  std::ofstream(userData_ / "Font.dat", std::ios::binary) << "\x01";
  const fs::path copy = CopyOfProgram();
  support::Process saver = StartSaver(e2e::SaverProgramIn(copy));
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u) << ReadFile(copy / "ZQVexel_DebugLog.txt");
  support::TypeKeys({"x"});
  EXPECT_EQ(support::WaitForExit(saver), 0);
  EXPECT_FALSE(fs::exists(copy / "ZQVexel_DebugLog.txt"));
  EXPECT_EQ(ReadFile(Log()), "");
}

// The exact 10-pixel slack is pinned by the form's own test; here the gestures are such that the
// outcome does not depend on which of the moves the platform merges before the saver sees them.
// While it runs no other client can take the keyboard or the pointer (the window manager's keys
// and a click elsewhere reach nothing else), and its window asks a compositor to leave it
// unredirected; a move still ends it.
TEST_F(SaverRunTest, HoldsTheKeyboardAndPointerWhileItRuns) {
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  EXPECT_EQ(support::CardinalProperty(form, "_NET_WM_BYPASS_COMPOSITOR"),
            std::vector<unsigned long>{1});
  support::HeldInput held;
  EXPECT_TRUE(support::WaitUntil([&] {
    held = support::InputHeldElsewhere();
    return held.keyboard && held.pointer;
  })) << "keyboard held "
      << held.keyboard << ", pointer held " << held.pointer;
  EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
}

TEST_F(SaverRunTest, EndsOnAMouseMoveButNotOnAJitterWithinTenPixels) {
  // The pointer rests in the jitter's square before the saver starts, so whichever point the
  // saver takes for its first, every other one is within 10 pixels of it.
  MoveTo(400, 300);
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  for (const auto &[x, y] : {std::pair{410, 300}, {410, 310}, {400, 310}, {405, 305}, {400, 300}})
    MoveTo(x, y);
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "a jitter within 10 pixels ended the saver";
  EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
}

// The saver knows where the pointer rested when it appeared, so one jump of the pointer (a
// remote desktop, a tablet) is a move like any other.
TEST_F(SaverRunTest, EndsOnASingleJumpOfThePointerFromWhereItRested) {
  MoveTo(100, 100);
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(StillRunsAfterItsInput(saver, form));
  MoveTo(700, 500);
  EXPECT_EQ(support::WaitForExit(saver), 0);
}

TEST_F(SaverRunTest, EndsOnATypedCharacterButNotOnOtherKeys) {
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  support::TypeKeys({"Left", "F5", "Shift_L", "Control_L", "Delete"});
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "a key that types nothing ended the saver";
  support::TypeKeys({"k"});
  EXPECT_EQ(support::WaitForExit(saver), 0);
}

TEST_F(SaverRunTest, WithAnExitPassWordOnlyTypingItEnds) {
  RegisterExitPassWord("Hotaru7");
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  MoveTo(100, 100);
  MoveTo(700, 500);
  support::TypeKeys({"Return", "Escape", "Left", "x"});
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "mouse or keys ended a saver with a password";
  // Delete clears what came before; a stray key spoils the password again until the next one.
  support::TypeKeys({"Delete", "H", "o", "t", "a", "BackSpace", "a", "r", "u", "7"});
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "a wrong text matched the password";
  support::TypeKeys({"Delete", "H", "o", "t", "a", "r", "u", "7"});
  EXPECT_EQ(support::WaitForExit(saver), 0);

  const std::string typed = "Hotaru7";
  EXPECT_EQ(ReadFile(Log()).find(typed), std::string::npos);
  EXPECT_FALSE(
      fs::exists(fs::path(e2e::SaverProgram()).parent_path() / "ZQVexel_DebugLog.txt") &&
      ReadFile(fs::path(e2e::SaverProgram()).parent_path() / "ZQVexel_DebugLog.txt").find(typed) !=
          std::string::npos);
}

// Folders named with a character that code page 932 cannot hold: a fresh copy of the shipped
// folder finds its pictures, and the Windows folder its settings and exit password.
TEST_F(SaverRunTest, FoldersNamedWithAnAccentKeepTheirDataAndThePassWord) {
  UseWindowsFolder(folder_ / "josé" / "Windows");
  RegisterExitPassWord("Hotaru7");
  const fs::path copy = folder_ / "josé" / "dist";
  fs::copy(fs::path(e2e::SaverProgram()).parent_path(), copy, fs::copy_options::recursive);
  support::Process saver = StartSaver(e2e::SaverProgramIn(copy));
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  support::TypeKeys({"x"});
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "the stored password was not in force";
  support::TypeKeys({"Delete", "H", "o", "t", "a", "r", "u", "7"});
  EXPECT_EQ(support::WaitForExit(saver), 0);
  EXPECT_EQ(ReadFile(Log()), "");
}

// A name that is no text at all cannot be carried: the program says so and ends with 1.
TEST_F(SaverRunTest, AFolderNameThatIsNoTextEndsTheProgramWithAMessage) {
  const fs::path copy = CopyOfProgram();
  const fs::path broken = folder_ / "jos\xE9";
  fs::rename(copy, broken);
  const std::string program = e2e::SaverProgramIn(broken);
  const std::string windows = (folder_ / "jos\xE9" / "Windows").string();
  for (const auto &[saverProgram, windowsFolder] :
       {std::pair{program, windows_.string()}, {e2e::SaverProgram(), windows}}) {
    fs::remove(Log());
    support::Process saver = StartSaver(saverProgram, windowsFolder);
    EXPECT_EQ(support::WaitForExit(saver), 1) << saverProgram << " " << windowsFolder;
    EXPECT_NE(ReadFile(Log()).find("読めないバイト"), std::string::npos) << ReadFile(Log());
  }
}

TEST_F(SaverRunTest, AMissingImageArchiveEndsStartUpThroughTheDebugLog) {
  const fs::path copy = CopyOfProgram();
  fs::remove(copy / "SayloomLumivaneSaverData" / "sayloom.vla");
  support::Process saver = StartSaver(e2e::SaverProgramIn(copy));
  EXPECT_EQ(support::WaitForExit(saver), 1);
  const std::string log = ReadFile(copy / "ZQVexel_DebugLog.txt");
  EXPECT_EQ(log.rfind("#00001 | Flickett.bmp " + win32::Utf8ToCp932("＠ "), 0), 0u) << log;
  EXPECT_NE(log.find(win32::Utf8ToCp932("sayloom.vlaからの、読み込みエラー(Error Code = ")),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(Log()), "");
}

namespace {

// Whether the saver shows the red and blue picture dimmed over the whole screen as it shows the
// shipped picture, at 102 / 255: red on the left and blue on the right, or red above blue.
bool ShowsDimRedAndBlueHalves(const QImage &shot, bool redAbove = false) {
  int red = 0;
  int blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb pixel = shot.pixel(x, y);
      const bool first = redAbove ? y < shot.height() / 2 : x < shot.width() / 2;
      const auto dim = [](int channel) { return channel >= 95 && channel <= 109; };
      red += first && dim(qRed(pixel)) && qGreen(pixel) < 10 && qBlue(pixel) < 10;
      blue += !first && dim(qBlue(pixel)) && qRed(pixel) < 10 && qGreen(pixel) < 10;
    }
  const int half = shot.width() * shot.height() / 2;
  return red > half * 9 / 10 && blue > half * 9 / 10;
}

} // namespace

// A camera's picture is wider or taller than 4096, which the device once refused, ending the
// saver with a black screen. Sides of the device's longest, 8192, are drawn dimmed over the whole
// screen as the shipped picture is: here red on the left, blue on the right, at 102 / 255.
TEST_F(SaverRunTest, ABackgroundOfTheLongestTextureSideIsShownDimmedOverTheScreen) {
  const fs::path copy = CopyOfProgram();
  const std::string program = e2e::SaverProgramIn(copy);
  for (auto [width, height] : {std::pair{8192, 96}, {96, 8192}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    support::WriteFile(copy / "SayloomLumivaneSaverData" / "Haikei.jpg",
                       support::RedBluePicture(width, height));
    support::Process saver = StartSaver(program);
    const std::optional<support::Window> form = support::WaitForWindowOf(saver.pid);
    ASSERT_TRUE(form) << ReadFile(Log());
    const bool shown = support::WaitUntil([&] {
      const support::WindowState state = support::StateOf(*form);
      return state.width == screen_.width && state.height == screen_.height &&
             ShowsDimRedAndBlueHalves(support::Screenshot(*form));
    });
    EXPECT_TRUE(shown) << ReadFile(Log());
    support::Kill(saver);
  }
}

// Photographs and panoramas longer than the device's longest texture side (8192) ended the saver
// with a grey screen; they are decoded at a scale that still covers the screen and shown dimmed
// as the shipped picture is. A phone's portrait, stored on its side with EXIF orientation 6 (a
// quarter turn clockwise), stands upright: the stored left half, red, at the top.
TEST_F(SaverRunTest, APhotographOfAnySizeIsShownUprightAndDimmedOverTheScreen) {
  const fs::path copy = CopyOfProgram();
  const std::string program = e2e::SaverProgramIn(copy);
  struct Case {
    int width;
    int height;
    bool portrait;
  };
  for (Case c : {Case{9000, 6000, false}, Case{12000, 3000, false}, Case{16384, 4096, false},
                 Case{30000, 3000, false}, Case{4000, 3000, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<std::uint8_t> picture = support::LargeRedBluePicture(c.width, c.height);
    if (c.portrait)
      picture = support::WithExifSegment(picture, support::ExifOrientationSegment(6));
    support::WriteFile(copy / "SayloomLumivaneSaverData" / "Haikei.jpg", picture);
    support::Process saver = StartSaver(program);
    const std::optional<support::Window> form = support::WaitForWindowOf(saver.pid);
    ASSERT_TRUE(form) << ReadFile(Log());
    const bool shown = support::WaitUntil([&] {
      const support::WindowState state = support::StateOf(*form);
      return state.width == screen_.width && state.height == screen_.height &&
             ShowsDimRedAndBlueHalves(support::Screenshot(*form), c.portrait);
    });
    EXPECT_TRUE(shown) << ReadFile(Log());
    support::Kill(saver);
  }
}

// Damaged: the shipped picture's first bytes and no picture after them, or the headers alone of
// one longer than a bitmap (65296 x 4099), which was decoded to 800 MB of padding before its
// texture was refused, ending the saver in a black screen with no message.
TEST_F(SaverRunTest, ADamagedBackgroundShowsTheJpegErrorAndEnds) {
  const fs::path copy = CopyOfProgram();
  const fs::path background = copy / "SayloomLumivaneSaverData" / "Haikei.jpg";
  const std::vector<std::uint8_t> claimsTooLong = support::HeaderOnlyPicture(65296, 4099);
  for (const std::string &spoilt : {ReadFile(background).substr(0, 20) + std::string(200, 'U'),
                                    std::string(claimsTooLong.begin(), claimsTooLong.end())}) {
    std::ofstream(background, std::ios::binary | std::ios::trunc) << spoilt;
    fs::remove(Log());
    support::Process saver = StartSaver(e2e::SaverProgramIn(copy));
    EXPECT_EQ(support::WaitForExit(saver), 1) << spoilt.size() << " bytes";
    const std::string messages = ReadFile(Log());
    EXPECT_EQ(messages.rfind("ルミナーレ\tJPEG エラー #", 0), 0u) << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  }
}

namespace {

// The saver with background music in random play over a folder of its test folder.
class SaverMusicTest : public SaverRunTest {
protected:
  SaverMusicTest() {
    fs::create_directories(MusicFolder());
    fs::create_directories(userData_);
  }
  fs::path MusicFolder() const { return folder_ / "music"; }
  void WriteMusicSettings(const std::string &music) {
    e2e::WriteMusicSettings(windows_, music, MusicFolder());
  }
  // Whether the process has opened the audio device: SDL's audio thread runs.
  static bool PlaysSound(pid_t pid) {
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
      if (ReadFile(task.path() / "comm").starts_with("SDLAudio"))
        return true;
    return false;
  }

  // The boxes the saver has logged, one a line.
  int LoggedBoxes() const {
    const std::string log = ReadFile(Log());
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  // Whether more than `boxes` boxes come while the saver draws on for a few seconds, in which
  // a saver that showed a box at every pick would have shown several.
  bool MoreBoxesCome(int boxes) const {
    return support::WaitUntil([&] { return LoggedBoxes() > boxes; }, 4s);
  }
};

// Whether the screen shows three pictures that differ each from the one before, leaving out
// `spared` (where a box was, and its frame). A saver that waits for an X event shows none, since
// nothing is sent to it: the deadline is generous for a loaded machine, where it shows them within
// a second.
bool ScreenGoesOn(const QRect &spared = {}) {
  const auto shot = [&spared] {
    QImage screen = support::Screenshot(support::ScreenRoot());
    QPainter(&screen).fillRect(spared, Qt::black);
    return screen;
  };
  QImage last = shot();
  int changes = 0;
  support::WaitUntil(
      [&] {
        QImage now = shot();
        changes += now != last;
        last = std::move(now);
        return changes >= 3;
      },
      10s);
  return changes >= 3;
}

// Whether a box's client area, as the screen shows it, holds its text: mostly the light face of
// a dialog, with dark writing on it.
bool ShowsBoxText(const QImage &area) {
  int light = 0;
  int dark = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const int grey = qGray(area.pixel(x, y));
      light += grey > 200;
      dark += grey < 80;
    }
  return light >= area.width() * area.height() / 2 && dark >= 100;
}

QImage ScreenPart(const QRect &part) {
  return support::Screenshot(support::ScreenRoot()).copy(part);
}

} // namespace

TEST_F(SaverMusicTest, ABoxFromTheFrameLoopShowsWholeAboveTheSaverAndItGoesOnAfterReturn) {
  using namespace e2e::motif;
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    std::optional<support::Process> manager;
    if (managed)
      manager = support::StartWindowManager();
    e2e::MusicThatSpoils music(windows_, MusicFolder());
    support::Process saver = StartSaverShowingBoxes();
    ASSERT_NE(WaitForFireflies(saver), 0u);
    ASSERT_TRUE(music.SpoilOnceItPlays()) << "the saver loaded no piece";
    const support::Window box = e2e::WaitForBoxOf(saver);
    ASSERT_NE(box, 0u) << "no box came";
    music.Mend();
    const support::WindowState place = support::PlaceOnScreen(box);
    const QRect client(place.x, place.y, place.width, place.height);
    EXPECT_TRUE(support::WaitUntil([&] { return ShowsBoxText(ScreenPart(client)); }))
        << "the box's client area does not show its text";
    EXPECT_TRUE(support::WaitUntil([&] { return support::FocusedWindow() == box; }))
        << "the box has no keyboard focus";
    // A message box: fixed, with the close button alone.
    const support::FrameHints hints = support::FrameHintsOf(box);
    EXPECT_EQ(hints.minWidth, place.width);
    EXPECT_EQ(hints.maxWidth, place.width);
    EXPECT_EQ(hints.functions, kMove | kClose);
    EXPECT_EQ(hints.decorations, kBorder | kTitle | kMenu);
    support::TypeKeys({"Return"});
    ASSERT_TRUE(support::WaitUntil([&] { return !support::StateOf(box).mapped; }));
    EXPECT_TRUE(ScreenGoesOn(client.adjusted(-40, -40, 40, 40)))
        << "the saver stopped drawing after the box";
  }
}

TEST_F(SaverMusicTest, AfterALoggedBoxFromTheFrameLoopTheSaverGoesOn) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    std::optional<support::Process> manager;
    if (managed)
      manager = support::StartWindowManager();
    fs::remove(Log());
    e2e::MusicThatSpoils music(windows_, MusicFolder());
    support::Process saver = StartSaver();
    ASSERT_NE(WaitForFireflies(saver), 0u);
    ASSERT_TRUE(music.SpoilOnceItPlays()) << "the saver loaded no piece";
    ASSERT_TRUE(support::WaitUntil([&] { return !ReadFile(Log()).empty(); }))
        << "no box came; the saver " << (support::WaitForExit(saver, 0ms) ? "ended" : "runs");
    EXPECT_NE(ReadFile(Log()).find("MIDI ファイルを開けません"), std::string::npos)
        << ReadFile(Log());
    EXPECT_TRUE(ScreenGoesOn()) << "the saver stopped drawing after the logged box";
  }
}

// A music folder on a stick or a share that goes while a piece plays: each of its two MIDI files
// is shown once as it fails to open, then the music ends; the saver draws on throughout and a
// mouse move ends it. The saver runs without root's power to pass permissions, as a user's does.
TEST_F(SaverMusicTest, AMusicFolderGoneMidPieceShowsEachFileOnceAndTheSaverDrawsOn) {
  const struct {
    const char *what;
    void (*spoil)(const fs::path &folder);
  } cases[] = {
      {"removed", [](const fs::path &folder) { fs::remove_all(folder); }},
      {"renamed", [](const fs::path &folder) { fs::rename(folder, folder.string() + ".old"); }},
      {"made unreadable", [](const fs::path &folder) { fs::permissions(folder, fs::perms::none); }},
  };
  for (const auto &item : cases) {
    SCOPED_TRACE(item.what);
    fs::remove(Log());
    std::error_code gone;
    fs::permissions(MusicFolder(), fs::perms::owner_all, fs::perm_options::add, gone);
    fs::remove_all(MusicFolder());
    fs::remove_all(MusicFolder().string() + ".old");
    fs::create_directories(MusicFolder());
    e2e::MusicThatSpoils music(windows_, MusicFolder());
    support::Process saver = support::StartXClient(
        {"setpriv", "--bounding-set=-dac_override,-dac_read_search", e2e::SaverProgram(), "/s"},
        {.environment = {{"SAYLOOM_MESSAGE_LOG", Log().string()},
                         {"WINDIR", windows_.string()},
                         {"SDL_AUDIODRIVER", "dummy"}}});
    ASSERT_NE(WaitForFireflies(saver), 0u);
    ASSERT_TRUE(music.WaitUntilOnePlays()) << "the saver loaded no piece";
    item.spoil(MusicFolder());
    EXPECT_TRUE(support::WaitUntil([&] { return LoggedBoxes() == 2; })) << ReadFile(Log());
    EXPECT_TRUE(ScreenGoesOn()) << "the saver stopped drawing after its boxes";
    EXPECT_FALSE(MoreBoxesCome(2)) << ReadFile(Log());
    const std::string log = ReadFile(Log());
    for (const char *name : {"a.mid", "b.mid"})
      EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
  }
  std::error_code gone;
  fs::permissions(MusicFolder(), fs::perms::owner_all, fs::perm_options::add, gone);
}

// No sound server (the test's own, killed before the saver starts) and random music over MIDI
// and MP3 files: the saver says so in at most one box, plays nothing, draws on and ends on a
// mouse move.
TEST_F(SaverMusicTest, WithoutAnAudioDeviceTheSaverSaysSoAtMostOnceAndDrawsOn) {
  support::SoundServer server(folder_ / "sound");
  server.Kill();
  WriteMusicSettings("1");
  for (const char *name : {"a.mid", "b.mid"})
    support::WriteFile(MusicFolder() / name, support::MidiFileBytes(1000));
  for (const char *name : {"c.mp3", "d.mp3"})
    support::WriteFile(MusicFolder() / name, support::Mp3FileBytes(1));
  support::Process saver = StartSaverOn(server);
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  EXPECT_TRUE(support::WaitUntil([&] { return LoggedBoxes() == 1; })) << ReadFile(Log());
  EXPECT_NE(ReadFile(Log()).find("オーディオ デバイスを開けません。"), std::string::npos)
      << ReadFile(Log());
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form));
  EXPECT_FALSE(MoreBoxesCome(1)) << ReadFile(Log());
  EXPECT_FALSE(PlaysSound(saver.pid));
  EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
}

// The sound server restarted while a piece plays (an update, a Bluetooth switch): the saver draws
// on meanwhile, and the next piece after the server's return sounds again, on the test's own
// server, whose sink's monitor is recorded.
TEST_F(SaverMusicTest, MusicComesBackAtTheNextPieceOnceTheSoundServerReturns) {
  support::SoundServer server(folder_ / "sound");
  WriteMusicSettings("1");
  for (const char *name : {"a.mid", "b.mid"})
    support::WriteFile(MusicFolder() / name, support::MidiFileBytes(3000));
  support::Process saver = StartSaverOn(server);
  ASSERT_NE(WaitForFireflies(saver), 0u);
  ASSERT_TRUE(server.HearsSound()) << "no sound before the server went";
  server.Kill();
  EXPECT_TRUE(ScreenGoesOn()) << "the saver stopped drawing without its sound server";
  server.Start();
  EXPECT_TRUE(server.HearsSound()) << "no sound after the server came back";
  EXPECT_TRUE(ScreenGoesOn());
  EXPECT_EQ(ReadFile(Log()), "");
  EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
}

TEST_F(SaverRunTest, WithAnExitPassWordACloseRequestIsRefusedAndThePassWordStillEnds) {
  RegisterExitPassWord("Hotaru7");
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  support::RequestClose(form);
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form))
      << "a close request ended a saver with a password";
  support::TypeKeys({"H", "o", "t", "a", "r", "u", "7"});
  EXPECT_EQ(support::WaitForExit(saver), 0);
}

TEST_F(SaverRunTest, EndsOnACloseRequestWithoutAPassWord) {
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  support::RequestClose(form);
  EXPECT_EQ(support::WaitForExit(saver), 0);
}

// The end comes at once (about 0.1 s here); how long the process takes to end is not asserted,
// since under the sanitizers its teardown alone can take more than a second.
TEST_F(SaverRunTest, EndsOnceAnotherClientDestroysItsWindow) {
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  support::DestroyWindow(form);
  EXPECT_EQ(support::WaitForExit(saver), 0) << "the saver ran on without its window";
}

TEST_F(SaverMusicTest, FifosNamedLikeMusicAreNoMusicAndAKeyStillEndsTheSaver) {
  WriteMusicSettings("1");
  for (const char *name : {"pipe.mp3", "pipe.mid"})
    ASSERT_EQ(::mkfifo((MusicFolder() / name).c_str(), 0600), 0);
  support::WriteFile(MusicFolder() / "piece.mp3", support::Mp3FileBytes(60));
  support::Process saver = StartSaver();
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(support::WaitUntil([&] { return PlaysSound(saver.pid); }));
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "the saver froze on its music";
  EXPECT_EQ(e2e::TypeUntilItEnds(saver), 0);
}

// The installer of the shipped folder run again while the installed saver plays MP3 music: the
// program and its library are replaced, the saver runs on from the files it started with and
// still ends on a mouse move. The installer's button is pressed with events sent to its window,
// since the saver holds the pointer and a real move would end it.
TEST_F(SaverMusicTest, InstallingAgainWhileTheInstalledSaverPlaysLeavesItRunning) {
  const auto install = [this] {
    const fs::path log = folder_ / "installer.log";
    fs::remove(log);
    support::Process installer = support::StartXClient(
        {(fs::path(e2e::SaverProgram()).parent_path() / "SayloomLumivaneSaverSetUp").string()},
        {.environment = {{"SAYLOOM_MESSAGE_LOG", log.string()},
                         {"SAYLOOM_SHELL_LOG", (folder_ / "shell.log").string()},
                         {"WINDIR", windows_.string()}}});
    const std::optional<support::Window> window = support::WaitForWindowOf(installer.pid);
    EXPECT_TRUE(window) << "the installer showed no window";
    if (window)
      support::SendClick(*window, 88, 88);
    EXPECT_EQ(support::WaitForExit(installer), 0);
    return ReadFile(log);
  };
  const std::string installed = "ルミナーレのインストール\tルミナーレをインストールしました。\\n";
  WriteMusicSettings("1");
  support::WriteFile(MusicFolder() / "piece.mp3", support::Mp3FileBytes(60));
  ASSERT_EQ(install().rfind(installed, 0), 0u);
  support::Process saver = StartSaver(e2e::SaverProgramIn(windows_));
  const support::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(support::WaitUntil([&] { return PlaysSound(saver.pid); }));

  const std::string messages = install();

  EXPECT_EQ(messages.rfind(installed, 0), 0u) << messages;
  const std::string maps = ReadFile("/proc/" + std::to_string(saver.pid) + "/maps");
  EXPECT_NE(maps.find((windows_ / "VBMP3.dll").string() + " (deleted)"), std::string::npos)
      << "the saver does not run on its own library";
  EXPECT_TRUE(StillRunsAfterItsInput(saver, form)) << "the saver stopped";
  EXPECT_TRUE(PlaysSound(saver.pid));
  EXPECT_EQ(SwingThePointerUntilItEnds(saver), 0);
  EXPECT_EQ(ReadFile(Log()), "");
}

// A host, a session manager or a terminal ends the saver by a signal, music on or off; it ends
// by that signal, so its sender sees the usual status, and gives back its audio device first.
// As above, the time it takes to end is not asserted.
TEST_F(SaverMusicTest, EndsOnTheSignalsThatEndProgramsWithMusicOnOrOff) {
  support::WriteFile(MusicFolder() / "piece.mp3", support::Mp3FileBytes(60));
  support::WriteFile(MusicFolder() / "piece.mid", support::MidiFileBytes(60000));
  for (const bool music : {true, false})
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(music ? "music on, " : "music off, ") + strsignal(signal));
      WriteMusicSettings(music ? "1" : "0");
      support::Process saver = StartSaver();
      ASSERT_NE(WaitForFireflies(saver), 0u);
      if (music) {
        ASSERT_TRUE(support::WaitUntil([&] { return PlaysSound(saver.pid); }));
      }
      ::kill(saver.pid, signal);
      EXPECT_EQ(support::WaitForExit(saver), 128 + signal);
    }
}
