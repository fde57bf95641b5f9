#include "tests/saver/music_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace saver_test {
namespace {

using MusicPlay = MusicFixture;

TEST_F(MusicPlay, AMidiFileIsAskedForItsEndEveryFortiethPassAndThenReplayed) {
  WriteMusicSettings(false, MidiFile("long.mid"), "");
  StartWithMusicSetUp();
  ASSERT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_EQ(Form->MidiPollCount, 1) << "the set-up's pass already counts";
  // The file ends (as far as the player says) right after the set-up.
  Form->MediaPlayer1->Stop();
  for (int pass = 2; pass < 40; ++pass)
    NextFrame();
  EXPECT_EQ(Form->MidiPollCount, 39);
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpStopped) << "not asked before the fortieth pass";
  NextFrame();
  EXPECT_EQ(Form->MidiPollCount, 0);
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_EQ(Form->CurrentMusic.substr(Form->CurrentMusic.size() - 8), "long.mid");
  for (int pass = 0; pass < 40; ++pass)
    NextFrame();
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying) << "a playing file is left alone";
}

TEST_F(MusicPlay, AnMp3FileEndsOneSecondAfterItsPlayingTimeAlsoWhenTheClockWraps) {
  Clock.Set(0xFFFFF800u);
  WriteMusicSettings(false, Mp3File("two.mp3", 2), "");
  StartWithMusicSetUp();
  ASSERT_EQ(PlayingSeconds(), 2);
  const DWORD start = Form->Mp3StartTime;
  ASSERT_LT(start + 3000, start) << "the end falls after the clock wraps";
  Clock.Set(start + 3000);
  Form->MonitorMusic();
  EXPECT_EQ(Form->Mp3StartTime, start) << "not more than playing time plus one second";
  Clock.Set(start + 3001);
  Form->MonitorMusic();
  EXPECT_EQ(Form->Mp3StartTime, start + 3001) << "the same file again";
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

TEST_F(MusicPlay, RandomPlayPlaysEveryFileOncePerCycleForAnyNumberOfCycles) {
  for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
    Mp3File(name, 1);
  WriteMusicSettings(true, "", MusicFolderName());
  TSeededRandom random(7);
  StartWithMusicSetUp();
  std::vector<AnsiString> played{ExtractFileName(Form->CurrentMusic)};
  for (int end = 0; end < 11; ++end) {
    const DWORD start = Form->Mp3StartTime;
    Clock.Set(start + 2001);
    Pass();
    ASSERT_EQ(Form->Mp3StartTime, start + 2001);
    played.push_back(ExtractFileName(Form->CurrentMusic));
    EXPECT_EQ(Form->MusicTitleTex->Width, TitleWidthOf(ShortenMusicTitle(Form->CurrentMusic)));
  }
  for (std::size_t cycle = 0; cycle < played.size(); cycle += 3)
    EXPECT_EQ(std::set<AnsiString>(played.begin() + cycle, played.begin() + cycle + 3),
              (std::set<AnsiString>{"a.mp3", "b.mp3", "c.mp3"}))
        << "cycle " << cycle / 3;
}

TEST_F(MusicPlay, RandomPlayMovesBetweenTheMidiPlayerAndTheMp3Library) {
  MidiFile("a.mid");
  Mp3File("b.mp3", 1);
  Mp3File("c.mp3", 1);
  WriteMusicSettings(true, "", MusicFolderName());
  TMusicPicks picks(Form, 3);
  picks.Wanted = {"a.mid", "b.mp3"};
  StartWithMusicSetUp();
  ASSERT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  Form->MediaPlayer1->Stop();
  FramesUntil([this] { return Form->MidiPollCount == 0; }, 40);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "b.mp3");
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u) << "the MIDI player is closed";
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));

  picks.Wanted = {"a.mid", "c.mp3"};
  Clock.Set(Form->Mp3StartTime + 2001);
  Pass();
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "c.mp3")
      << "a file played in this cycle is drawn again";
  EXPECT_TRUE(picks.Wanted.empty());
  EXPECT_EQ(Form->MusicPlayedCount, 3);

  picks.Wanted = {"a.mid"};
  Clock.Set(Form->Mp3StartTime + 2001);
  Pass();
  EXPECT_EQ(Form->MusicPlayedCount, 1) << "a new cycle";
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "a.mid");
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

TEST_F(MusicPlay, ARandomMidiFileThatCannotBeOpenedLeavesThePassAndTheNextIsPicked) {
  MidiFile("a.mid");
  MusicFile("b.mid", "not a MIDI file");
  Mp3File("c.mp3", 1);
  WriteMusicSettings(true, "", MusicFolderName());
  TMusicPicks picks(Form, 3);
  picks.Wanted = {"a.mid", "b.mid", "c.mp3"};
  StartWithMusicSetUp();
  const UINT titleWidth = Form->MusicTitleTex->Width;
  Form->MediaPlayer1->Stop();
  for (int pass = 1; pass < 39; ++pass)
    NextFrame();
  Clock.Set(Form->LastFrameTime + 25);
  EXPECT_THROW(Pass(), EMCIDeviceError);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "b.mid");
  EXPECT_EQ(Form->MusicTitleTex->Width, titleWidth) << "the title keeps the previous text";
  FramesUntil([this] { return IsMp3Music(Form->CurrentMusic); }, 40);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "c.mp3");
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

TEST_F(MusicPlay, ClosingStopsTheMusicOnceAndNoMusicCallFollows) {
  WriteMusicSettings(false, MidiFile("long.mid"), "");
  StartWithMusicSetUp();
  ASSERT_EQ(audio::OpenDeviceCount(), 2) << "the MIDI player and the readied library";
  Form->Close();
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u);
  EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the library is freed too";

  vbmp3_init();
  Form->Close();
  EXPECT_EQ(audio::OpenDeviceCount(), 1) << "a second close frees nothing again";
  const std::int32_t polls = Form->MidiPollCount;
  for (int pass = 0; pass < 45; ++pass)
    Form->MonitorMusic();
  EXPECT_EQ(Form->MidiPollCount, polls);
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u);
}

TEST_F(MusicPlay, AFormEndedWithoutACloseStillStopsItsMusicAndGivesBackTheDevice) {
  WriteMusicSettings(false, MidiFile("long.mid"), "");
  StartWithMusicSetUp();
  ASSERT_EQ(audio::OpenDeviceCount(), 2);
  Form->Free();
  Form = nullptr;
  EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the player and the library";
}

} // namespace
} // namespace saver_test
