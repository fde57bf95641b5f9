#include "platform/vbmp3/vbmp3.h"

#include "platform/audio/audio_device.h"
#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"
#include "tests/support/tool_made_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace vbmp3_test {

using support::Id3v2PictureTagBytes;
using support::MidiFileBytes;
using support::Mp3FileBytes;
using support::Mp3FileWithHeaderFrameBytes;
using support::Mp3Rate;
namespace {

using Info = std::array<std::uint8_t, VBMP3_INFO_SIZE>;

std::int32_t PlayingTime(const Info &info) {
  std::int32_t seconds = 0;
  std::memcpy(&seconds, info.data() + VBMP3_PLAYTIME_OFFSET, sizeof seconds);
  return seconds;
}

class Vbmp3 : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = support::FreshFolder(std::string("vbmp3_test_é_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    vbmp3_free();
    std::filesystem::remove_all(Folder);
  }
  // The code page 932 path of a file in the test's folder.
  AnsiString InFolder(const std::string &utf8Name) const {
    return win32::SystemFileName((Folder / utf8Name).string()).value();
  }
  // The same, written first.
  AnsiString Write(const std::string &utf8Name, const std::string &bytes) {
    support::WriteFile(Folder / utf8Name, bytes);
    return InFolder(utf8Name);
  }

  std::filesystem::path Folder;
};

TEST(Vbmp3Library, ShipsAsVBMP3DllExportingItsCallsByTheirPlainNames) {
  const char *dist = std::getenv("SAYLOOM_DIST_DIR");
  ASSERT_NE(dist, nullptr);
  void *library = dlopen((std::string(dist) + "/VBMP3.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << "the test program is linked with the shipped file";
  for (const char *name : {"vbmp3_init", "vbmp3_open", "vbmp3_play", "vbmp3_close", "vbmp3_free"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

TEST_F(Vbmp3, OpensAnMp3FileReportingItsWholeSecondsAndPlaysItInTheBackground) {
  const AnsiString name = Write("三秒.mp3", Mp3FileBytes(3.4));
  ASSERT_EQ(vbmp3_init(), TRUE);
  Info info;
  info.fill(0xAB);
  ASSERT_EQ(vbmp3_open(name.c_str(), info.data()), TRUE);
  EXPECT_EQ(PlayingTime(info), 3);
  EXPECT_TRUE(std::all_of(info.begin(), info.begin() + VBMP3_PLAYTIME_OFFSET,
                          [](std::uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(vbmp3_play(), TRUE);
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  vbmp3_close();
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  EXPECT_EQ(audio::OpenDeviceCount(), 1);
  vbmp3_free();
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
}

// The length that the first frame or a header frame tells is wrong for the first three; the
// record holds what the frames themselves last.
TEST_F(Vbmp3, ReportsThePlayingTimeOfTheFramesTheFileHolds) {
  const std::string headed = Mp3FileWithHeaderFrameBytes(40.4, Mp3Rate::Constant);
  const struct {
    const char *what;
    std::string bytes;
    std::int32_t seconds;
  } cases[] = {
      {"variable rate without a header frame", Mp3FileBytes(20.4, Mp3Rate::Variable), 20},
      {"constant rate behind a 3 MB picture", Id3v2PictureTagBytes(3 << 20) + Mp3FileBytes(20.4),
       20},
      // The header frame and 773 of the 1547 frames it counts: 20.2 s.
      {"cut in half", headed.substr(0, headed.size() / 2), 20},
      {"constant rate", Mp3FileBytes(20.4), 20},
      {"constant rate with a header frame", headed, 40},
      {"variable rate with a header frame", Mp3FileWithHeaderFrameBytes(20.4, Mp3Rate::Variable),
       20},
  };
  ASSERT_EQ(vbmp3_init(), TRUE);
  for (const auto &item : cases) {
    Info info{};
    ASSERT_EQ(vbmp3_open(Write(std::string(item.what) + ".mp3", item.bytes).c_str(), info.data()),
              TRUE)
        << item.what;
    EXPECT_EQ(PlayingTime(info), item.seconds) << item.what;
  }
}

// The bytes of each frame of a constant-rate file (128 kbit/s at 44.1 kHz).
constexpr std::size_t FrameBytes = 417;

// The frames of a constant-rate file, a stray byte after every third: libmpg123 finds each,
// as it finds false frames in PCM samples, but never more than three in a row.
std::string FramesThreeAtATimeApart() {
  const std::string frames = Mp3FileBytes(2);
  std::string apart;
  for (std::size_t start = 0; start < frames.size(); start += 3 * FrameBytes)
    apart += frames.substr(start, 3 * FrameBytes) + '\0';
  return apart;
}

// The frames of a constant-rate file marked layer II at the same bitrate, so each is as long.
std::string AsLayerII(std::string frames) {
  for (std::size_t start = 0; start < frames.size(); start += FrameBytes) {
    frames[start + 1] = '\xFD';
    frames[start + 2] = '\x80';
  }
  return frames;
}

TEST_F(Vbmp3, RefusesWhatIsNoMp3FileWithAZeroPlayingTime) {
  ASSERT_EQ(vbmp3_init(), TRUE);
  // What a user may rename, as the programs that made it wrote it: SDL_mixer played the two WAV
  // files as bursts of noise at full scale.
  support::WriteSpeechWav(Folder / "speech.mp3", "Speech is silver, silence is golden.");
  support::WriteMusicWav(Folder / "music.mp3");
  support::WriteJpeg(Folder / "picture.mp3", 640, 480);
  const struct {
    const char *what;
    AnsiString name;
  } cases[] = {
      {"missing", InFolder("missing.mp3")},
      {"MIDI", Write("song.mp3", MidiFileBytes(500))},
      {"text", Write("notes.mp3", "not music at all")},
      {"speech WAV", InFolder("speech.mp3")},
      {"music WAV", InFolder("music.mp3")},
      {"JPEG picture", InFolder("picture.mp3")},
      {"frames three at a time apart", Write("apart.mp3", FramesThreeAtATimeApart())},
      {"two layer III frames, then two layer II",
       Write("layers.mp3", Mp3FileBytes(0.05) + AsLayerII(Mp3FileBytes(0.05)))},
      // A free-format frame reaches as far as the next header, whatever that states.
      {"two free-format frames, then two stating their bitrate",
       Write("free.mp3", Mp3FileBytes(0.05, Mp3Rate::FreeFormat) + Mp3FileBytes(0.05))},
  };
  for (const auto &item : cases) {
    Info info;
    info.fill(0xAB);
    EXPECT_EQ(vbmp3_open(item.name.c_str(), info.data()), FALSE) << item.what;
    EXPECT_EQ(PlayingTime(info), 0) << item.what;
    EXPECT_EQ(vbmp3_play(), FALSE) << item.what;
  }
}

// The run of frames that tells MPEG audio begins where the frames begin, however they are coded.
TEST_F(Vbmp3, PlaysMpegAudioWhateverComesBeforeItsFrames) {
  const std::string frames = Mp3FileBytes(2.4);
  const struct {
    const char *what;
    std::string bytes;
    std::int32_t seconds;
  } cases[] = {
      {"a few stray bytes", "junk" + frames, 2},
      {"stray bytes with a frame's start", "\xFF\xFB\x90junk" + frames, 2},
      {"a 3 MB picture and stray bytes", Id3v2PictureTagBytes(3 << 20) + "junk" + frames, 2},
      {"free format", Mp3FileBytes(2.4, Mp3Rate::FreeFormat), 2},
      {"free format with a header frame", Mp3FileWithHeaderFrameBytes(2.4, Mp3Rate::FreeFormat), 2},
      {"four frames", Mp3FileBytes(0.1), 0},
  };
  ASSERT_EQ(vbmp3_init(), TRUE);
  for (const auto &item : cases) {
    Info info{};
    ASSERT_EQ(vbmp3_open(Write(std::string(item.what) + ".mp3", item.bytes).c_str(), info.data()),
              TRUE)
        << item.what;
    EXPECT_EQ(PlayingTime(info), item.seconds) << item.what;
    EXPECT_EQ(vbmp3_play(), TRUE) << item.what;
  }
}

TEST_F(Vbmp3, CloseAndFreeAreHarmlessAtAnyTimeAndOpenWaitsForInit) {
  EXPECT_EQ(vbmp3_close(), TRUE);
  EXPECT_EQ(vbmp3_free(), TRUE);
  const AnsiString name = Write("a.mp3", Mp3FileBytes(1));
  Info info{};
  EXPECT_EQ(vbmp3_open(name.c_str(), info.data()), FALSE);
  ASSERT_EQ(vbmp3_init(), TRUE);
  ASSERT_EQ(vbmp3_init(), TRUE);
  EXPECT_EQ(audio::OpenDeviceCount(), 1) << "a second init takes no second device";
  EXPECT_EQ(vbmp3_open(name.c_str(), info.data()), TRUE);
  EXPECT_EQ(vbmp3_open(name.c_str(), info.data()), TRUE) << "reopening replaces the open file";
  vbmp3_free();
  vbmp3_free();
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
}

TEST_F(Vbmp3, AFilePlaysToItsEndOnItsOwn) {
  const AnsiString name = Write("short.mp3", Mp3FileBytes(0.3));
  ASSERT_EQ(vbmp3_init(), TRUE);
  Info info{};
  ASSERT_EQ(vbmp3_open(name.c_str(), info.data()), TRUE);
  EXPECT_EQ(PlayingTime(info), 0) << "less than a whole second";
  ASSERT_EQ(vbmp3_play(), TRUE);
  const auto start = std::chrono::steady_clock::now();
  while (audio::MusicPlaying(audio::MusicUser::Mp3Library) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace vbmp3_test
