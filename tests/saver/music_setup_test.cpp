/*
 * Checks the parts of the music set-up. These are how a path is shortened into a title, how a
 * piece's kind follows from its extension, and which fallback each mix of settings and files
 * reaches. They also cover how the folder search walks the tree and folder links, and how the
 * set-up copes with a MIDI file that cannot be opened, an oversized one and a missing audio
 * device. Most tests write the BGM settings and files through MusicFixture, start with
 * StartWithMusicSetUp, then read the form's play list, flags and title texture. File opens are
 * counted through inotify, and memory through the peak-memory helper.
 */
#include "platform/vcl/dialogs.h"
#include "tests/saver/music_fixture.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace saver_test {
namespace {

using MusicSetUp = MusicFixture;

TEST(MusicTitle, ShowsAPathOfFortyUnitsWholeAndShortensALongerOne) {
  // 42 bytes long, so substr(2) keeps exactly 40 and substr(1) is one over.
  const std::string forty = "/home/user/music/0123456789abcdef/song.mid";
  ASSERT_EQ(forty.size(), 42u);
  const struct {
    std::string utf8Path;
    std::u16string title;
  } cases[] = {
      {forty.substr(2), u"ome/user/music/0123456789abcdef/song.mid"},
      {forty.substr(1), u"home/user/...c/0123456789abcdef/song.mid"},
      {"/音楽/" + std::string(35, 'a') + ".mid",
       u"/音楽/aaaaaa..." + std::u16string(23, u'a') + u".mid"},
      {"", u""},
  };
  // A longer path keeps its first 10 and last 27 UTF-16 units around "...". For example, the
  // 43-unit Japanese path becomes 10 + 3 + 27 = 40 units, counted in UTF-16 units and not in code
  // page 932 bytes.
  for (const auto &item : cases)
    EXPECT_EQ(ShortenMusicTitle(win32::Utf8ToCp932(item.utf8Path)), item.title) << item.utf8Path;
}

TEST(MusicKind, IsDecidedByTheExactExtension) {
  // Only lower-case .mid or .mp3 at the very end counts: a.mp3.mid is MIDI, while folder.mid/a and
  // the upper-case names are neither.
  const struct {
    const char *name;
    bool midi;
    bool mp3;
  } cases[] = {
      {"a.mid", true, false},         {"a.mp3", false, true},      {"SONG.MID", false, false},
      {"SONG.MP3", false, false},     {"a.mid.txt", false, false}, {"mid", false, false},
      {"folder.mid/a", false, false}, {"a.mp3.mid", true, false},
  };
  for (const auto &item : cases) {
    EXPECT_EQ(IsMidiMusic(item.name), item.midi) << item.name;
    EXPECT_EQ(IsMp3Music(item.name), item.mp3) << item.name;
  }
}

// One outcome of the set-up for the settings and the files found.
struct SetUpCase {
  const char *what;
  // The Random setting that is written.
  bool random;
  // Whether chosen.mp3 is written beside the music folder.
  bool nameExists;
  std::vector<std::string> folderFiles; // empty: no folder at all
  // The MusicOn value expected after the set-up.
  bool musicOn;
  // The MusicRandom value expected after the set-up.
  bool musicRandom;
  std::string playing; // file name of CurrentMusic, when one file plays
};

void PrintTo(const SetUpCase &item, std::ostream *os) { *os << item.what; }

class MusicSetUpOutcome : public MusicFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(MusicSetUpOutcome, FallsBackAsTheSettingsAndFilesAllow) {
  const SetUpCase &item = GetParam();
  // The MusicName setting always names chosen.mp3, which exists only when nameExists is set.
  const AnsiString name = win32::Utf8ToCp932((Folder / "chosen.mp3").string());
  if (item.nameExists)
    support::WriteFile(Folder / "chosen.mp3", support::Mp3FileBytes(2));
  for (const std::string &file : item.folderFiles) {
    // A trailing slash makes a folder instead of a file.
    if (file.back() == '/')
      std::filesystem::create_directories(MusicFolder() / file);
    else
      MidiFile(file);
  }
  WriteMusicSettings(item.random, name, MusicFolderName());
  StartWithMusicSetUp();
  EXPECT_EQ(Form->MusicOn, item.musicOn);
  EXPECT_EQ(Form->MusicRandom, item.musicRandom);
  EXPECT_EQ(TitleShown(), item.musicOn);
  if (item.musicOn) {
    // With several files found the pick is random, so no name is checked.
    if (!item.playing.empty()) {
      EXPECT_EQ(ExtractFileName(Form->CurrentMusic), item.playing);
    }
    EXPECT_EQ(Form->MusicTitleTex->Width, TitleWidthOf(ShortenMusicTitle(Form->CurrentMusic)));
  } else {
    EXPECT_EQ(audio::OpenDeviceCount(), 0) << "the library is not readied for no music";
  }
}

// With no music found, the named file plays if it exists and music is off otherwise. One file
// found plays alone without random play, and two keep random play.
INSTANTIATE_TEST_SUITE_P(
    Settings, MusicSetUpOutcome,
    ::testing::Values(
        SetUpCase{"OneFile", false, true, {}, true, false, "chosen.mp3"},
        SetUpCase{"OneFileMissing", false, false, {}, false, false, ""},
        SetUpCase{"FolderGoneFileThere", true, true, {}, true, false, "chosen.mp3"},
        SetUpCase{"FolderGoneFileMissing", true, false, {}, false, false, ""},
        SetUpCase{"FolderWithoutMusic",
                  true,
                  false,
                  {"SONG.MID", "SONG.MP3", "a.mid.txt", "y.mp3/"},
                  false,
                  false,
                  ""},
        SetUpCase{
            "FolderWithoutMusicFileThere", true, true, {"SONG.MID"}, true, false, "chosen.mp3"},
        SetUpCase{"OneFileTwoLevelsDown", true, true, {"a/b/only.mid"}, true, false, "only.mid"},
        SetUpCase{"TwoFiles", true, false, {"one.mid", "sub/two.mid"}, true, true, ""}),
    [](const ::testing::TestParamInfo<SetUpCase> &info) { return std::string(info.param.what); });

TEST_F(MusicSetUp, TheFolderSearchListsEveryMusicFileOfTheTreeDepthFirst) {
  for (const char *file : {"a.mid", "sub/c.mid", "sub/deeper/d.mid", "sub/e.MP3", "y.mp3/f.mid",
                           ".hidden/g.mid", "h.mid.txt", "i"})
    MidiFile(file);
  Mp3File("b.mp3", 1);
  Mp3File("sub/deeper/j.mp3", 1);
  // This link leads from sub back to the root. A MusicCount of 7 below shows that no file was
  // listed a second time through it.
  std::filesystem::create_directory_symlink(MusicFolder(), MusicFolder() / "sub" / "loop");
  WriteMusicSettings(true, "", MusicFolderName());
  TMusicPicks picks(Form, 7);
  StartWithMusicSetUp();

  const AnsiString root = MusicFolderName() + "/";
  std::vector<std::string> found;
  for (const AnsiString &path : Form->MusicPlayList) {
    // Each entry is the root folder, a slash and the path inside it.
    ASSERT_EQ(path.substr(0, root.size()), root);
    found.push_back(path.substr(root.size()));
  }
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
            (std::set<std::string>{"a.mid", "b.mp3", "sub/c.mid", "sub/deeper/d.mid",
                                   "sub/deeper/j.mp3", "y.mp3/f.mid", ".hidden/g.mid"}));
  // A folder's files come together, before the rest of the folder above it.
  for (const std::string prefix : {"sub/", "sub/deeper/"}) {
    // The first entry under prefix, then the first one after it that is not, and below that no
    // later entry may be under prefix again.
    auto first = std::find_if(found.begin(), found.end(),
                              [&](const std::string &f) { return f.starts_with(prefix); });
    auto last = std::find_if(first, found.end(),
                             [&](const std::string &f) { return !f.starts_with(prefix); });
    EXPECT_TRUE(std::none_of(last, found.end(), [&](const std::string &f) {
      return f.starts_with(prefix);
    })) << prefix;
  }
  EXPECT_EQ(Form->MusicCount, 7);
  EXPECT_TRUE(Form->MusicRandom);
  // The set-up's own piece counts as the first played in the cycle.
  EXPECT_EQ(Form->MusicPlayedCount, 1);
}

TEST_F(MusicSetUp, MusicOnlyBehindAFolderLinkIsFoundAndALinkBackFromThereEnds) {
  namespace fs = std::filesystem;
  const fs::path library = Folder / "library" / "real";
  fs::create_directories(MusicFolder());
  support::WriteFile(MusicFolder() / "notes.txt", "no music");
  support::WriteFile(library / "one.mid", support::MidiFileBytes(60000));
  support::WriteFile(library / "deeper" / "two.mp3", support::Mp3FileBytes(1));
  // The music folder holds no music itself, only this link into the library.
  fs::create_directory_symlink(library, MusicFolder() / "lib");
  // This link leads from the library back to the music folder, forming a loop.
  fs::create_directory_symlink(MusicFolder(), library / "back");
  WriteMusicSettings(true, "", MusicFolderName());
  TMusicPicks picks(Form, 2);
  StartWithMusicSetUp();

  // Files behind the link are listed under the link's own path. Following the link back adds
  // nothing, so two entries remain.
  EXPECT_EQ(std::set<AnsiString>(Form->MusicPlayList.begin(), Form->MusicPlayList.end()),
            (std::set<AnsiString>{MusicFolderName() + "/lib/one.mid",
                                  MusicFolderName() + "/lib/deeper/two.mp3"}));
  EXPECT_TRUE(Form->MusicOn);
  EXPECT_TRUE(Form->MusicRandom);
}

TEST_F(MusicSetUp, TheTitleSaysTheSetUpIsRunningUntilItHasRun) {
  const AnsiString name = MidiFile("曲.mid");
  WriteMusicSettings(false, name, "");
  CreateSaver();
  // The text the title shows before the set-up. Its texture width is compared because the drawn
  // text is not read back.
  const WideString placeholder = u"ＢＧＭ設定中．．．";
  EXPECT_TRUE(TitleShown());
  EXPECT_EQ(Form->MusicTitleTex->Width, TitleWidthOf(placeholder));
  // 499 ms is one short of the half-second wait.
  Clock.Advance(499);
  NextFrame();
  EXPECT_FALSE(Form->MusicStarted);
  Clock.Advance(1);
  NextFrame();
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_EQ(Form->MusicTitleTex->Width, TitleWidthOf(ShortenMusicTitle(name)));
}

TEST_F(MusicSetUp, AMidiFileThePlayerCannotOpenMeansNoMusicForTheRun) {
  WriteMusicSettings(false, MusicFile("broken.mid", "MThd, then nothing that plays"), "");
  StartWithMusicSetUp();
  EXPECT_FALSE(Form->MusicOn);
  EXPECT_FALSE(TitleShown());
  EXPECT_EQ(audio::OpenDeviceCount(), 0);
  // 50 frames pass the fortieth, yet the player's DeviceID stays 0, so nothing is opened again.
  for (int frame = 0; frame < 50; ++frame)
    NextFrame();
  EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u) << "not tried again";
}

// A header and a 300 MB track of zeros, far larger than any real MIDI file: it froze the saver
// while it was read and then took gigabytes once played. It counts as a file the player cannot
// open.
TEST_F(MusicSetUp, AMidiFileLargerThanAnyRealOneMeansNoMusicWithinBoundedMemory) {
  const std::filesystem::path zeros = MusicFolder() / "zeros.mid";
  support::WriteMidiFileOfZeros(zeros, 300'000'000);
  WriteMusicSettings(false, win32::Utf8ToCp932(zeros.string()), "");
  // The peak is reset so that only the set-up and the frames after it are measured against the 400
  // MiB bound.
  support::ResetPeakMemory();
  StartWithMusicSetUp();
  for (int frame = 0; frame < 50; ++frame)
    NextFrame();
  EXPECT_FALSE(Form->MusicOn);
  EXPECT_LT(support::PeakMemoryKiB(), 400 * 1024);
}

// Without an audio device (SDL given a driver that does not exist) no piece can sound: the set-up
// says so in one box, whichever kind of piece came first, and the saver draws on without music.
TEST_F(MusicSetUp, NoAudioDeviceIsSaidInOneBoxAndTheSaverDrawsOnWithoutMusic) {
  MidiFile("a.mid");
  Mp3File("b.mp3", 1);
  Mp3File("c.mp3", 1);
  WriteMusicSettings(true, "", MusicFolderName());
  const std::filesystem::path log = Folder / "messages.log";
  ::setenv(vcl::kMessageLogVariable, log.c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  // The test runs once with a MIDI piece first and once with an MP3 piece first. The form is freed
  // at the end of each round so that the next start builds a new one.
  for (const char *first : {"a.mid", "b.mp3"}) {
    SCOPED_TRACE(first);
    std::filesystem::remove(log);
    TMusicPicks picks(Form, 3);
    picks.Wanted = {first};
    StartWithMusicSetUp();
    for (int frame = 0; frame < 200; ++frame)
      NextFrame();
    const std::string boxes = support::ReadFile(log);
    // 200 frames pass several MIDI polls and MP3 ends, yet only one box appears.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_NE(boxes.find("\tオーディオ デバイスを開けません。"), std::string::npos) << boxes;
    EXPECT_FALSE(Form->MusicOn);
    EXPECT_FALSE(TitleShown());
    EXPECT_EQ(Form->MediaPlayer1->DeviceID(), 0u);
    EXPECT_EQ(audio::OpenDeviceCount(), 0);
    Form->Free();
    Form = nullptr;
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::unsetenv(vcl::kMessageLogVariable);
}

// The set-up plays the MIDI piece it opened to see that it can be played, instead of closing and
// reading it again: the set-up opens the file as often as one open of the player does.
TEST_F(MusicSetUp, TheFirstMidiPieceIsReadOnceByTheSetUp) {
  const AnsiString piece = MidiFile("piece.mid");
  WriteMusicSettings(false, piece, "");
  // Non-blocking, so read stops with no data once the queued events are drained.
  const int watch = ::inotify_init1(IN_NONBLOCK);
  // Closes are watched too: inotify merges an event with the same one before it, unread.
  ASSERT_GE(
      ::inotify_add_watch(watch, (MusicFolder() / "piece.mid").c_str(), IN_OPEN | IN_CLOSE_NOWRITE),
      0);
  const auto opens = [watch] {
    int count = 0;
    // Events vary in length: a header followed by len name bytes, and the buffer is aligned for
    // the cast.
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = ::read(watch, events, sizeof events)) > 0;)
      for (char *at = events; at < events + size;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
        at += sizeof(inotify_event) + event->len;
      }
    return count;
  };
  {
    TMediaPlayer player(nullptr);
    player.SetFileName(piece);
    player.Open();
  }
  // Reading drains the queue, so the next call counts only the set-up's opens.
  const int opensOfOnePlayerOpen = opens();
  ASSERT_GE(opensOfOnePlayerOpen, 1);
  StartWithMusicSetUp();
  EXPECT_EQ(opens(), opensOfOnePlayerOpen);
  EXPECT_EQ(Form->MediaPlayer1->Mode(), mpPlaying);
  EXPECT_EQ(Form->MidiPollCount, 1) << "the set-up's pass already counts";
  ::close(watch);
}

TEST_F(MusicSetUp, AFileNeitherMidNorMp3StartsAtTheFirstMonitoringAsMp3) {
  WriteMusicSettings(false, Mp3File("SONG.MP3", 2), "");
  StartWithMusicSetUp();
  // IsMp3Music rejects SONG.MP3, yet the set-up's frame pass starts it through the MP3 library.
  EXPECT_EQ(Form->Mp3StartTime, Form->LastFrameTime) << "started in the set-up's own frame pass";
  EXPECT_EQ(PlayingSeconds(), 2);
  EXPECT_TRUE(audio::MusicPlaying(audio::MusicUser::Mp3Library));
}

} // namespace
} // namespace saver_test
