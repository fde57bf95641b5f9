/*
 * Runs the saver's background music after its set-up. MIDI pieces are asked for their end on a
 * counter of frame passes and then replayed, while MP3 pieces end by the time elapsed on the
 * clock. Random play goes through each file once per cycle and moves between the MIDI player and
 * the MP3 library. MIDI files that cannot be opened drop out of the play list, and closing or
 * freeing the form gives back the audio devices. Tests start with StartWithMusicSetUp, move the
 * clock, stop the player to make a piece end, and call Pass, NextFrame or MonitorMusic.
 * TMusicPicks steers the random picks by file name wherever a test needs a fixed order.
 */
#include "tests/saver/music_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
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
  // Passes 2 to 39 bring the counter to 39 without asking the player. The fortieth pass resets the
  // counter, finds the player stopped and replays the piece.
  for (int pass = 2; pass < 40; ++pass)
    NextFrame();
  EXPECT_EQ(Form->MidiPollCount, 39);
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpStopped) << "not asked before the fortieth pass";
  NextFrame();
  EXPECT_EQ(Form->MidiPollCount, 0);
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  // CurrentMusic holds the full path, so its last 8 characters are compared with the file name.
  EXPECT_EQ(Form->CurrentMusic.substr(Form->CurrentMusic.size() - 8), "long.mid");
  // These forty passes include one that asks the player, and it finds the piece still playing.
  for (int pass = 0; pass < 40; ++pass)
    NextFrame();
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying) << "a playing file is left alone";
}

TEST_F(MusicPlay, AnMp3FileEndsOneSecondAfterItsPlayingTimeAlsoWhenTheClockWraps) {
  // 0x800 = 2048 ms before the wrap, so the end, 3000 ms after the start, falls past the wrap.
  Clock.Set(0xFFFFF800u);
  WriteMusicSettings(false, Mp3File("two.mp3", 2), "");
  StartWithMusicSetUp();
  ASSERT_EQ(PlayingSeconds(), 2);
  const DWORD start = Form->Mp3StartTime;
  // The unsigned sum wraps, so the end time compares lower than the start.
  ASSERT_LT(start + 3000, start) << "the end falls after the clock wraps";
  // At exactly 2 s of playing time plus 1 s the piece has not ended. One millisecond later it is
  // started again.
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
  // The set-up's piece opens the first cycle. Each of the 11 ends adds one more, giving 12 pieces,
  // or four cycles of three.
  std::vector<AnsiString> played{ExtractFileName(Form->CurrentMusic)};
  for (int end = 0; end < 11; ++end) {
    const DWORD start = Form->Mp3StartTime;
    // A 1-second piece ends after 1000 + 1000 ms, so 2001 ms is the first time past that.
    Clock.Set(start + 2001);
    Pass();
    ASSERT_EQ(Form->Mp3StartTime, start + 2001);
    played.push_back(ExtractFileName(Form->CurrentMusic));
    EXPECT_EQ(Form->MusicTitleTex->Width, TitleWidthOf(ShortenMusicTitle(Form->CurrentMusic)));
  }
  // Each run of three must hold all three files, so no file repeats within a cycle.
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
  // TMusicPicks keeps a reference to the Form pointer, so it sees the form that
  // StartWithMusicSetUp creates later. Three files make draws of range 3 the music's picks.
  TMusicPicks picks(Form, 3);
  // The set-up plays a.mid, and the pick at its end lands on b.mp3.
  picks.Wanted = {"a.mid", "b.mp3"};
  StartWithMusicSetUp();
  ASSERT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  Form->MediaPlayer1->Stop();
  // Stopping the player makes the MIDI piece end. Within 40 passes the counter returns to 0, the
  // player is asked and the next pick is made.
  FramesUntil([this] { return Form->MidiPollCount == 0; }, 40);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "b.mp3");
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u) << "the MIDI player is closed";
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));

  // a.mid and b.mp3 have already played in this cycle, so the draw naming a.mid is made again and
  // the next wanted name, c.mp3, is taken.
  picks.Wanted = {"a.mid", "c.mp3"};
  Clock.Set(Form->Mp3StartTime + 2001);
  Pass();
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "c.mp3")
      << "a file played in this cycle is drawn again";
  EXPECT_TRUE(picks.Wanted.empty());
  // All three files have played, which fills the cycle.
  EXPECT_EQ(Form->MusicPlayedCount, 3);

  picks.Wanted = {"a.mid"};
  Clock.Set(Form->Mp3StartTime + 2001);
  Pass();
  // The next end starts a new cycle whose first piece, a.mid, counts as 1. Its MIDI player plays
  // while the MP3 library falls silent.
  EXPECT_EQ(Form->MusicPlayedCount, 1) << "a new cycle";
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "a.mid");
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_FALSE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

TEST_F(MusicPlay, ARandomMidiFileThatCannotBeOpenedLeavesThePassAndTheNextIsPicked) {
  MidiFile("a.mid");
  // The name ends in .mid, but the player cannot open the content.
  MusicFile("b.mid", "not a MIDI file");
  Mp3File("c.mp3", 1);
  WriteMusicSettings(true, "", MusicFolderName());
  TMusicPicks picks(Form, 3);
  picks.Wanted = {"a.mid", "b.mid", "c.mp3"};
  StartWithMusicSetUp();
  const UINT titleWidth = Form->MusicTitleTex->Width;
  Form->MediaPlayer1->Stop();
  // With the set-up's pass counted, these 38 frames bring the counter to 39. The Pass below is the
  // fortieth, which finds a.mid stopped, picks b.mid and fails to open it.
  for (int pass = 1; pass < 39; ++pass)
    NextFrame();
  // Setting the clock 25 ms on makes this Pass draw, and the failed open leaves it as an
  // EMCIDeviceError.
  Clock.Set(Form->LastFrameTime + 25);
  EXPECT_THROW(Pass(), EMCIDeviceError);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "b.mid");
  EXPECT_EQ(Form->MusicTitleTex->Width, titleWidth) << "the title keeps the previous text";
  // c.mp3 is the only wanted name left for the picks that follow.
  FramesUntil([this] { return IsMp3Music(Form->CurrentMusic); }, 40);
  EXPECT_EQ(ExtractFileName(Form->CurrentMusic), "c.mp3");
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

// How a music folder on a stick or a share goes while a piece plays.
struct GoneFolderCase {
  // Names the case in test names and printed parameters.
  const char *what;
  // Changes the music folder after the set-up so the listed files can no longer be opened.
  void (*spoil)(const std::filesystem::path &folder);
  bool withMp3; // an MP3 file in the list besides the three MIDI files
};

// Makes gtest print a case by its name.
void PrintTo(const GoneFolderCase &item, std::ostream *os) { *os << item.what; }

class MusicFolderGone : public MusicFixture,
                        public ::testing::WithParamInterface<GoneFolderCase> {};

// Each MIDI file that can no longer be opened is shown once, in the frame pass's error, and
// leaves the list; with none left the music ends as when nothing was found, and the saver draws
// on. The MP3 library's failures are not examined, so an MP3 file stays. The permissions bind
// the test's thread, where the saver opens its files, even when it runs as root.
TEST_P(MusicFolderGone, ShowsEachMidiFileOnceAndEndsTheMusicWhenNoneIsLeft) {
  const GoneFolderCase &item = GetParam();
  for (const char *name : {"a.mid", "b.mid", "c.mid"})
    MidiFile(name);
  if (item.withMp3)
    Mp3File("d.mp3", 1);
  WriteMusicSettings(true, "", MusicFolderName());
  // A generator seeded with 11 serves the draws this test does not steer.
  TSeededRandom random(11);
  StartWithMusicSetUp();
  // The folder is spoiled only after the set-up, so the play list still names every file.
  item.spoil(MusicFolder());
  // Built in place here and reset below, before the folder's rights are given back.
  std::optional<support::PermissionsBindRoot> permissions(std::in_place);
  std::map<AnsiString, int> boxes;
  // True while any MIDI path remains in the play list.
  const auto midiLeft = [this] {
    return std::any_of(Form->MusicPlayList.begin(), Form->MusicPlayList.end(), IsMidiMusic);
  };
  // Every piece ends at once: a MIDI piece as its player is stopped, an MP3 one that could not
  // be opened after its second of grace.
  const auto frame = [&] {
    if (Form->MusicOn && Form->MediaPlayer1->Mode() == mpPlaying)
      Form->MediaPlayer1->Stop();
    try {
      NextFrame();
    } catch (const EMCIDeviceError &error) {
      EXPECT_NE(error.Message.find(Form->CurrentMusic), std::string::npos) << error.Message;
      ++boxes[ExtractFileName(Form->CurrentMusic)];
    }
  };
  // The cap of 2000 frames makes a list that never empties fail the test instead of hanging it.
  for (int frames = 0; midiLeft() && frames < 2000; ++frames)
    frame();
  // Ten more seconds of frames, in which each pick used to show its box again.
  for (int frames = 0; frames < 400; ++frames)
    frame();
  // The folder's rights are restored after the guard ends. The error goes to gone because the
  // folder may no longer exist.
  permissions.reset();
  std::error_code gone;
  std::filesystem::permissions(MusicFolder(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, gone);
  EXPECT_LE(boxes.size(), 3u);
  for (const auto &[name, count] : boxes)
    EXPECT_EQ(count, 1) << name;
  EXPECT_FALSE(midiLeft());
  // Music stays on only when the MP3 file is left to play.
  EXPECT_EQ(Form->MusicOn, item.withMp3);
  EXPECT_EQ(TitleShown(), item.withMp3);
  if (item.withMp3) {
    EXPECT_EQ(Form->MusicPlayList, std::vector<AnsiString>{MusicFolderName() + "/d.mp3"});
    EXPECT_EQ(Form->MusicCount, 1);
  } else {
    EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the library is given back";
  }
}

// Three ways of losing the folder with only MIDI files in it, and one removal with an MP3 file in
// the list.
INSTANTIATE_TEST_SUITE_P(
    Ways, MusicFolderGone,
    ::testing::Values(
        GoneFolderCase{"Removed",
                       [](const std::filesystem::path &f) { std::filesystem::remove_all(f); },
                       false},
        GoneFolderCase{
            "Renamed",
            [](const std::filesystem::path &f) { std::filesystem::rename(f, f.string() + ".old"); },
            false},
        GoneFolderCase{"MadeUnreadable",
                       [](const std::filesystem::path &f) {
                         std::filesystem::permissions(f, std::filesystem::perms::none);
                       },
                       false},
        GoneFolderCase{"RemovedWithAnMp3File",
                       [](const std::filesystem::path &f) { std::filesystem::remove_all(f); },
                       true}),
    [](const ::testing::TestParamInfo<GoneFolderCase> &info) {
      // Each case's name becomes the test's name.
      return std::string(info.param.what);
    });

TEST_F(MusicPlay, ClosingStopsTheMusicOnceAndNoMusicCallFollows) {
  WriteMusicSettings(false, MidiFile("long.mid"), "");
  StartWithMusicSetUp();
  ASSERT_EQ(audio::OpenDeviceCount(), 2) << "the MIDI player and the readied library";
  Form->Close();
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u);
  EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the library is freed too";

  // Readying the library again opens one device, so the effect of a second Close can be seen.
  vbmp3_init();
  Form->Close();
  EXPECT_EQ(audio::OpenDeviceCount(), 1) << "a second close frees nothing again";
  const std::int32_t polls = Form->MidiPollCount;
  // 45 calls pass the fortieth. After Close the counter stays put and the player is not opened
  // again.
  for (int pass = 0; pass < 45; ++pass)
    Form->MonitorMusic();
  EXPECT_EQ(Form->MidiPollCount, polls);
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u);
}

TEST_F(MusicPlay, AFormEndedWithoutACloseStillStopsItsMusicAndGivesBackTheDevice) {
  WriteMusicSettings(false, MidiFile("long.mid"), "");
  StartWithMusicSetUp();
  ASSERT_EQ(audio::OpenDeviceCount(), 2);
  // Free runs the destruction without a close. Form is cleared because it no longer points at a
  // live form.
  Form->Free();
  Form = nullptr;
  EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the player and the library";
}

} // namespace
} // namespace saver_test
