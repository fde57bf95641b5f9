// The full-screen saver as a user runs it: started with /s, looked at, and ended with real mouse
// and keyboard input through the X server.
#include <gtest/gtest.h>

#include <QImage>

#include "e2e_fixture.h"
#include "platform/win32/cp932.h"
#include "settings/pass_word_record.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr int ModeWidth = 800;
constexpr int ModeHeight = 600;

std::string Contents(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// What a picture of the running saver holds: the red kana the fireflies carry, their green
// glow, and the night background (bluish, neither black nor grey).
struct PictureCounts {
  int red = 0;
  int glow = 0;
  int night = 0;
  int total = 0;
};

PictureCounts Count(const std::vector<std::uint32_t> &pixels) {
  PictureCounts counts;
  for (std::uint32_t pixel : pixels) {
    const int r = static_cast<int>(pixel >> 16 & 0xFF);
    const int g = static_cast<int>(pixel >> 8 & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    counts.red += r >= 150 && g <= 90 && b <= 90;
    counts.glow += g >= 80 && g >= r + 20 && g >= b + 30;
    counts.night += b >= r + 8;
    ++counts.total;
  }
  return counts;
}

bool ShowsFireflies(const PictureCounts &counts) {
  return counts.red >= 100 && counts.glow >= 300 && counts.night >= counts.total / 4;
}

void Save(const std::vector<std::uint32_t> &pixels, int width, int height, const fs::path &path) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, pixels[std::size_t(y) * width + x] | 0xFF000000u);
  image.save(QString::fromStdString(path.string()));
}

class SaverRunTest : public ::testing::Test {
protected:
  SaverRunTest()
      : folder_(fs::path(e2e::OutputFolder()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        userData_(folder_ / "Brellwick" / "SayloomLumivaneSaverData") {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Windows");
    screen_ = e2e::ScreenSize();
    // The pointer rests away from where the tests move it, so their first move is reported.
    e2e::MovePointer(5, 5);
  }

  e2e::Process StartSaver(const std::string &program = e2e::SaverProgram()) {
    return e2e::Start({program, "/s"}, {{"SAYLOOM_MESSAGE_LOG", Log().string()},
                                        {"WINDIR", (folder_ / "Windows").string()},
                                        {"SDL_AUDIODRIVER", "dummy"}});
  }

  // Waits until the saver covers the screen and shows its fireflies; returns its window.
  e2e::Window WaitForFireflies(const e2e::Process &saver) {
    std::optional<e2e::Window> form = e2e::WaitForWindowOf(saver.pid, 10s);
    EXPECT_TRUE(form) << Contents(Log());
    if (!form)
      return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
      e2e::WindowState state = e2e::StateOf(*form);
      if (state.width == screen_.width && state.height == screen_.height &&
          ShowsFireflies(Count(e2e::Screenshot(*form, screen_.width, screen_.height))))
        return *form;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the saver showed no fireflies full screen";
    return *form;
  }

  // A screen point for a point of the saver's 800 x 600 picture (the screen here is 4:3, so the
  // picture fills it), rounded up so that it maps back onto that same point.
  int ScreenX(int x) const { return (x * screen_.width + ModeWidth - 1) / ModeWidth; }
  int ScreenY(int y) const { return (y * screen_.height + ModeHeight - 1) / ModeHeight; }
  void MoveTo(int x, int y) { e2e::MovePointer(ScreenX(x), ScreenY(y)); }

  bool StillRunsAfter(e2e::Process &saver, std::chrono::milliseconds wait) {
    return !e2e::WaitForExit(saver, wait).has_value();
  }

  // An exit password in force: registered as the settings dialog does, and switched on.
  void RegisterExitPassWord(const std::string &passWord) {
    const char *before = std::getenv("WINDIR");
    const std::string saved = before ? before : "";
    ::setenv("WINDIR", (folder_ / "Windows").c_str(), 1);
    SavePassWordRecord(passWord);
    if (before)
      ::setenv("WINDIR", saved.c_str(), 1);
    else
      ::unsetenv("WINDIR");
    std::ofstream(userData_ / "Settei.ini", std::ios::binary) << "[PassWord]\r\nUse=1\r\n";
  }

  // The program, its library and its data in a folder of their own, to be spoilt there.
  fs::path CopyOfProgram() {
    const fs::path program = e2e::SaverProgram();
    const fs::path copy = folder_ / "program";
    fs::create_directories(copy);
    fs::copy_file(program, copy / program.filename());
    fs::copy_file(program.parent_path() / "VBMP3.dll", copy / "VBMP3.dll");
    fs::copy(program.parent_path() / "SayloomLumivaneSaverData", copy / "SayloomLumivaneSaverData",
             fs::copy_options::recursive);
    return copy;
  }

  fs::path Log() const { return folder_ / "messages.log"; }

  fs::path folder_;
  fs::path userData_;
  e2e::WindowState screen_;
};

} // namespace

TEST_F(SaverRunTest, ShowsFirefliesOverTheNightFullScreen) {
  e2e::Process saver = StartSaver();
  const e2e::Window form = WaitForFireflies(saver);
  ASSERT_NE(form, 0u);
  std::this_thread::sleep_for(2s);
  const std::vector<std::uint32_t> shot = e2e::Screenshot(form, screen_.width, screen_.height);
  const fs::path picture = fs::path(e2e::OutputFolder()) / "saver_after_2s.png";
  Save(shot, screen_.width, screen_.height, picture);
  const PictureCounts counts = Count(shot);
  EXPECT_TRUE(ShowsFireflies(counts)) << "red " << counts.red << ", glow " << counts.glow
                                      << ", night " << counts.night << "; see " << picture;
  EXPECT_EQ(Contents(Log()), "");
}

TEST_F(SaverRunTest, EndsOnAMouseMoveOfMoreThanTenPixelsOnly) {
  e2e::Process saver = StartSaver();
  ASSERT_NE(WaitForFireflies(saver), 0u);
  MoveTo(400, 300);
  MoveTo(410, 300);
  MoveTo(410, 310);
  MoveTo(390, 290);
  EXPECT_TRUE(StillRunsAfter(saver, 1s)) << "a move of 10 pixels ended the saver";
  const auto moved = std::chrono::steady_clock::now();
  MoveTo(400, 311);
  EXPECT_EQ(e2e::WaitForExit(saver, 1s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - moved, 1s);
}

TEST_F(SaverRunTest, EndsOnATypedCharacterButNotOnOtherKeys) {
  e2e::Process saver = StartSaver();
  ASSERT_NE(WaitForFireflies(saver), 0u);
  e2e::TypeKeys({"Left", "F5", "Shift_L", "Control_L", "Delete"});
  EXPECT_TRUE(StillRunsAfter(saver, 1s)) << "a key that types nothing ended the saver";
  e2e::TypeKeys({"k"});
  EXPECT_EQ(e2e::WaitForExit(saver, 1s), 0);
}

TEST_F(SaverRunTest, WithAnExitPassWordOnlyTypingItEnds) {
  RegisterExitPassWord("Hotaru7");
  e2e::Process saver = StartSaver();
  ASSERT_NE(WaitForFireflies(saver), 0u);
  MoveTo(100, 100);
  MoveTo(700, 500);
  e2e::TypeKeys({"Return", "Escape", "Left", "x"});
  EXPECT_TRUE(StillRunsAfter(saver, 1s)) << "mouse or keys ended a saver with a password";
  // Delete clears what came before; a stray key spoils the password again until the next one.
  e2e::TypeKeys({"Delete", "H", "o", "t", "a", "BackSpace", "a", "r", "u", "7"});
  EXPECT_TRUE(StillRunsAfter(saver, 1s)) << "a wrong text matched the password";
  e2e::TypeKeys({"Delete", "H", "o", "t", "a", "r", "u", "7"});
  EXPECT_EQ(e2e::WaitForExit(saver, 1s), 0);

  const std::string typed = "Hotaru7";
  EXPECT_EQ(Contents(Log()).find(typed), std::string::npos);
  EXPECT_FALSE(
      fs::exists(fs::path(e2e::SaverProgram()).parent_path() / "ZQVexel_DebugLog.txt") &&
      Contents(fs::path(e2e::SaverProgram()).parent_path() / "ZQVexel_DebugLog.txt").find(typed) !=
          std::string::npos);
}

TEST_F(SaverRunTest, AMissingImageArchiveEndsStartUpThroughTheDebugLog) {
  const fs::path copy = CopyOfProgram();
  fs::remove(copy / "SayloomLumivaneSaverData" / "sayloom.vla");
  e2e::Process saver = StartSaver((copy / fs::path(e2e::SaverProgram()).filename()).string());
  EXPECT_EQ(e2e::WaitForExit(saver, 10s), 1);
  const std::string log = Contents(copy / "ZQVexel_DebugLog.txt");
  EXPECT_EQ(log.rfind("#00001 | Flickett.bmp " + win32::Utf8ToCp932("＠ "), 0), 0u) << log;
  EXPECT_NE(log.find(win32::Utf8ToCp932("sayloom.vlaからの、読み込みエラー(Error Code = ")),
            std::string::npos)
      << log;
  EXPECT_EQ(Contents(Log()), "");
}

TEST_F(SaverRunTest, ADamagedBackgroundShowsTheJpegErrorAndEnds) {
  const fs::path copy = CopyOfProgram();
  const fs::path background = copy / "SayloomLumivaneSaverData" / "Haikei.jpg";
  // Its header is whole; what follows holds no picture.
  const std::string spoilt = Contents(background).substr(0, 20) + std::string(200, 'U');
  std::ofstream(background, std::ios::binary | std::ios::trunc) << spoilt;
  e2e::Process saver = StartSaver((copy / fs::path(e2e::SaverProgram()).filename()).string());
  EXPECT_EQ(e2e::WaitForExit(saver, 10s), 1);
  const std::string messages = Contents(Log());
  EXPECT_EQ(messages.rfind("ルミナーレ\tJPEG エラー #", 0), 0u) << messages;
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
}
