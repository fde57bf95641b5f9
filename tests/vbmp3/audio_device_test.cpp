/*
 * Tests the audio device shared by the media player and the MP3 library: its open count, which
 * user holds the one music channel, and how a device lost with its sound server opens again. The
 * first two tests play on whatever SDL driver the process already has. The third points this
 * process's own environment at a PulseAudio server of the test and sets SDL_AUDIODRIVER to dummy
 * at its end, so later tests in the same process do not reach that server. File names go from
 * UTF-8 to CP932 before they reach the loaders.
 */
#include "platform/audio/audio_device.h"

#include "platform/vbmp3/vbmp3.h"
#include "platform/win32/cp932.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"
#include "tests/support/process.h"
#include "tests/support/sound_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace vbmp3_test {

using support::Mp3FileBytes;
namespace {

TEST(AudioDevice, StaysOpenUntilTheLastUserGivesItBack) {
  ASSERT_TRUE(audio::OpenDevice());
  ASSERT_TRUE(audio::OpenDevice());
  EXPECT_EQ(audio::OpenDeviceCount(), 2);
  audio::CloseDevice();
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  // Mix_QuerySpec gives nonzero only while the mixer is open, so 1 here shows that the first of
  // two closes kept it open.
  EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  audio::CloseDevice();
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
  EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0);
  audio::CloseDevice();
  EXPECT_EQ(audio::OpenDeviceCount(), 0) << "an extra close counts nothing";
}

TEST(AudioDevice, TheMusicChannelBelongsToWhoeverStartedMusicLast) {
  const std::filesystem::path file = support::FreshFolder("audio_device") / "music.mp3";
  support::WriteFile(file, Mp3FileBytes(3));
  ASSERT_TRUE(audio::OpenDevice());
  Mix_Music *first = audio::LoadMusic(win32::Utf8ToCp932(file.string()).c_str());
  // Both pieces load from the same file, so the channel's holder, not the music's content, decides
  // what the checks below see.
  Mix_Music *second = audio::LoadMusic(win32::Utf8ToCp932(file.string()).c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(audio::PlayMusic(audio::MusicUser::MediaPlayer, first));
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::MediaPlayer));
  ASSERT_TRUE(audio::PlayMusic(audio::MusicUser::Mp3Library, second));
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::MediaPlayer));
  EXPECT_EQ(audio::MusicHolder(), audio::MusicUser::Mp3Library);
  // The media player no longer holds the channel, so its halt must leave the library's music
  // playing.
  audio::HaltMusic(audio::MusicUser::MediaPlayer);
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library))
      << "not the media player's to halt";
  audio::PauseMusic(audio::MusicUser::Mp3Library);
  // A paused piece counts as not playing, yet the channel stays with its user until a halt.
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  EXPECT_TRUE(audio::HoldsMusic(audio::MusicUser::Mp3Library));
  audio::ResumeMusic(audio::MusicUser::Mp3Library);
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  audio::HaltMusic(audio::MusicUser::Mp3Library);
  EXPECT_EQ(audio::MusicHolder(), audio::MusicUser::None);
  Mix_FreeMusic(first);
  Mix_FreeMusic(second);
  audio::CloseDevice();
  std::filesystem::remove(file);
}

// A sound server killed while an MP3 piece plays, as an update or a Bluetooth switch restarts a
// user's: the device SDL reports lost counts as playing nothing, a piece opened while no server
// is there is refused, and once the server is back the next piece opens the device again and
// plays on it (the test's own PulseAudio server, which then holds the piece's stream).
TEST(AudioDevice, ALostDeviceOpensAgainForTheNextPieceOnceTheServerIsBack) {
  const std::filesystem::path folder = support::FreshFolder("audio_device_lost");
  support::SoundServer server(folder / "sound");
  // The pieces play in this process, so its own environment, not a child's, must name the test's
  // server for SDL to find it.
  for (const auto &[name, value] : server.ClientEnvironment())
    ::setenv(name.c_str(), value.c_str(), 1);
  support::WriteFile(folder / "piece.mp3", Mp3FileBytes(60));
  const std::string piece = win32::Utf8ToCp932((folder / "piece.mp3").string());
  std::array<std::uint8_t, VBMP3_INFO_SIZE> info{};
  // Each line of the sink-inputs list is a stream on the server, so any output at all means
  // something is playing there.
  const auto streams = [&server] {
    support::Process list =
        support::Start({"pactl", "list", "short", "sink-inputs"},
                       {.environment = server.ClientEnvironment(), .pipes = true});
    return support::ReadToEnd(list.output);
  };
  ASSERT_TRUE(vbmp3_init());
  ASSERT_TRUE(vbmp3_open(piece.c_str(), info.data()));
  ASSERT_TRUE(vbmp3_play());
  ASSERT_TRUE(support::WaitUntil([&] { return !streams().empty(); })) << "no stream on the server";

  server.Kill();
  EXPECT_TRUE(support::WaitUntil([] { return !audio::MusicPlaying(audio::MusicUser::Mp3Library); }))
      << "the lost device still counts as playing";
  // With the server gone the open fails, but the count below stays 1: the library's first open
  // still holds the device.
  EXPECT_FALSE(vbmp3_open(piece.c_str(), info.data())) << "opened with no server";
  EXPECT_EQ(audio::OpenDeviceCount(), 1) << "the library still holds the device";

  // Start waits until the server answers pactl, so the open that follows can reach it.
  server.Start();
  EXPECT_TRUE(vbmp3_open(piece.c_str(), info.data()));
  EXPECT_TRUE(vbmp3_play());
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
  EXPECT_TRUE(support::WaitUntil([&] { return !streams().empty(); }))
      << "the next piece has no stream on the server that came back";
  vbmp3_free();
  // Freeing the library gives back its hold, the last one, so the device closes.
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

} // namespace
} // namespace vbmp3_test
