#include "platform/vcl/media_player.h"

#include "platform/audio/audio_device.h"
#include "platform/vbmp3/vbmp3.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"
#include "tests/support/own_process.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class MediaPlayer : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = support::FreshFolder(std::string("media_player_test_é_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  AnsiString Write(const std::string &utf8Name, const std::string &bytes) {
    support::WriteFile(Folder / utf8Name, bytes);
    return win32::SystemFileName((Folder / utf8Name).string()).value();
  }

  std::filesystem::path Folder;
};

TEST_F(MediaPlayer, PlaysStopsGoesOnAndRestartsAMidiFile) {
  TMediaPlayer player(nullptr);
  EXPECT_EQ(player.Mode(), mpNotReady);
  player.SetFileName(Write("曲.mid", support::MidiFileBytes(60000)));
  player.Open();
  EXPECT_NE(player.DeviceID(), 0u);
  EXPECT_EQ(player.Mode(), mpStopped);
  player.Play();
  EXPECT_EQ(player.Mode(), mpPlaying);
  player.Stop();
  EXPECT_EQ(player.Mode(), mpStopped);
  player.Play();
  EXPECT_EQ(player.Mode(), mpPlaying);
  player.Stop();
  player.SetPosition(0);
  player.Play();
  EXPECT_EQ(player.Mode(), mpPlaying);
  player.Close();
  EXPECT_EQ(player.DeviceID(), 0u);
  EXPECT_EQ(player.Mode(), mpNotReady);
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
}

TEST_F(MediaPlayer, RefusesFilesItCannotPlayAndCallsOnAClosedPlayer) {
  TMediaPlayer player(nullptr);
  for (const AnsiString &name :
       {Write("song.mid", support::Mp3FileBytes(1)), Write("junk.mid", "MThd but nothing more"),
        win32::SystemFileName((Folder / "missing.mid").string()).value()}) {
    player.SetFileName(name);
    EXPECT_THROW(player.Open(), EMCIDeviceError) << name;
    EXPECT_EQ(player.DeviceID(), 0u) << name;
  }
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
  EXPECT_THROW(player.Play(), EMCIDeviceError);
  EXPECT_THROW(player.Stop(), EMCIDeviceError);
  EXPECT_THROW(player.SetPosition(0), EMCIDeviceError);
  player.Close();
}

// No real piece comes near 16 MiB; a larger file (here a header and a track of zeros, a hole on
// the disk) is refused as one that cannot be opened, before it is read.
TEST_F(MediaPlayer, RefusesAMidiFileLargerThanAnyRealOne) {
  constexpr std::uintmax_t Limit = 16 << 20;
  TMediaPlayer player(nullptr);
  for (std::uintmax_t size : {Limit, Limit + 1, std::uintmax_t{300'000'000}}) {
    support::WriteMidiFileOfZeros(Folder / "zeros.mid", size);
    player.SetFileName(win32::SystemFileName((Folder / "zeros.mid").string()).value());
    try {
      player.Open();
      EXPECT_EQ(size, Limit) << "opened";
      EXPECT_NE(player.DeviceID(), 0u);
      player.Close();
    } catch (const EMCIDeviceError &error) {
      EXPECT_GT(size, Limit) << "refused";
      EXPECT_EQ(error.Message,
                win32::Utf8ToCp932("MIDI ファイルを開けません: ") + player.FileName());
      EXPECT_EQ(player.DeviceID(), 0u);
    }
  }
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
}

TEST_F(MediaPlayer, MidiEndsOnItsOwnAndMp3MusicTakesItsChannel) {
  TMediaPlayer player(nullptr);
  player.SetFileName(Write("short.mid", support::MidiFileBytes(100)));
  player.Open();
  player.Play();
  const auto start = std::chrono::steady_clock::now();
  while (player.Mode() == mpPlaying &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(player.Mode(), mpStopped);

  player.Play();
  ASSERT_EQ(player.Mode(), mpPlaying);
  const AnsiString mp3 = Write("a.mp3", support::Mp3FileBytes(2));
  std::array<std::uint8_t, VBMP3_INFO_SIZE> info{};
  vbmp3_init();
  vbmp3_open(mp3.c_str(), info.data());
  vbmp3_play();
  EXPECT_EQ(player.Mode(), mpStopped);
  vbmp3_free();
  EXPECT_EQ(audio::OpenDeviceCount(), 1) << "the player still holds the device";
}

// The synthesizer reads its SoundFont on a worker that the first player starts, while the
// program goes on. Here the SoundFont is a FIFO, whose open waits for a writer, and the writer
// comes only once the player is made; a player that read it itself would wait until the writer
// gives up waiting for it, and be told by the count of opens served before it was made.
TEST_F(MediaPlayer, TheFirstPlayerHasItsSoundFontReadByAWorkerWhileTheProgramGoesOn) {
  if (support::RanInOwnProcess())
    return;
  const std::filesystem::path soundFont = Folder / "font.sf2";
  ASSERT_EQ(::mkfifo(soundFont.c_str(), 0600), 0);
  ::setenv("SDL_SOUNDFONTS", soundFont.c_str(), 1);
  std::atomic<bool> made{false};
  std::atomic<bool> done{false};
  std::atomic<int> servedBeforeMade{0};
  std::atomic<int> servedAfterMade{0};
  // Each open by a reader is answered by a writer that closes at once: the reader sees an empty
  // file, and the synthesizer goes without a SoundFont.
  std::thread writer([&] {
    support::WaitUntil([&] { return made.load(); });
    while (!done) {
      const int fifo = ::open(soundFont.c_str(), O_WRONLY | O_NONBLOCK);
      if (fifo < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      ++(made ? servedAfterMade : servedBeforeMade);
      ::close(fifo);
    }
  });
  {
    TMediaPlayer player(nullptr);
    made = true;
    EXPECT_TRUE(support::WaitUntil([&] { return servedAfterMade > 0; }))
        << "nothing read the SoundFont after the player was made";
    // The first piece waits for the synthesizer if it is not made yet.
    player.SetFileName(Write("a.mid", support::MidiFileBytes(100)));
    player.Open();
    player.Play();
    EXPECT_EQ(player.Mode(), mpPlaying);
  }
  done = true;
  writer.join();
  EXPECT_EQ(servedBeforeMade, 0) << "the player read the SoundFont itself";
  ::unsetenv("SDL_SOUNDFONTS");
}

TEST_F(MediaPlayer, AnOwnerFreesItsPlayerWithTheDeviceClosed) {
  TComponent owner(nullptr);
  auto *player = new TMediaPlayer(&owner);
  player->SetFileName(Write("a.mid", support::MidiFileBytes(60000)));
  player->Open();
  player->Play();
  owner.DestroyComponents();
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
}

} // namespace
