#include "platform/audio/audio_device.h"

#include "platform/win32/cp932.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"

#include <gtest/gtest.h>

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
  Mix_Music *second = audio::LoadMusic(win32::Utf8ToCp932(file.string()).c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(audio::PlayMusic(audio::MusicUser::MediaPlayer, first));
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::MediaPlayer));
  ASSERT_TRUE(audio::PlayMusic(audio::MusicUser::Mp3Library, second));
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::MediaPlayer));
  EXPECT_EQ(audio::MusicHolder(), audio::MusicUser::Mp3Library);
  audio::HaltMusic(audio::MusicUser::MediaPlayer);
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library))
      << "not the media player's to halt";
  audio::PauseMusic(audio::MusicUser::Mp3Library);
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

} // namespace
} // namespace vbmp3_test
