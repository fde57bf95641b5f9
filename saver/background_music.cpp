#include "saver/background_music.h"

#include "platform/vbmp3/vbmp3.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/find_files.h"
#include "platform/vcl/system.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t TitleMaxUnits = 40;
constexpr std::size_t TitleHeadUnits = 10;
constexpr std::size_t TitleTailUnits = 27;
// The MIDI player's mode, a query to the device, is asked only every 40 frame passes.
constexpr std::int32_t MidiPollPasses = 40;
// An MP3 file counts as ended this long after its stated playing time.
constexpr std::int64_t Mp3EndMarginMs = 1000;
constexpr std::int64_t MillisecondsPerSecond = 1000;

// Frees the folder search's list and forgets its folders when the set-up leaves, whichever way.
class FoundListRelease {
public:
  FoundListRelease(std::unique_ptr<TStringList> &list, std::set<win32::FileIdentity> &folders)
      : list_(list), folders_(folders) {}
  ~FoundListRelease() {
    list_.reset();
    folders_.clear();
  }
  FoundListRelease(const FoundListRelease &) = delete;
  FoundListRelease &operator=(const FoundListRelease &) = delete;

private:
  std::unique_ptr<TStringList> &list_;
  std::set<win32::FileIdentity> &folders_;
};

} // namespace

bool IsMidiMusic(const AnsiString &fileName) { return ExtractFileExt(fileName) == ".mid"; }

bool IsMp3Music(const AnsiString &fileName) { return ExtractFileExt(fileName) == ".mp3"; }

WideString ShortenMusicTitle(const AnsiString &Path) {
  const WideString whole = AnsiToWide(Path);
  if (whole.size() <= TitleMaxUnits)
    return whole;
  return whole.substr(0, TitleHeadUnits) + u"..." + whole.substr(whole.size() - TitleTailUnits);
}

void TSayloomLumivaneSaverForm::SetUpMusic() {
  Application->ProcessMessages();
  if (MusicOn)
    ChooseMusic();
  if (!MusicOn)
    return;
  Application->ProcessMessages();
  // Readied first: without an audio device no piece could sound, and the user is told so once,
  // whichever kind of piece came first.
  if (!vbmp3_init()) {
    MusicOn = false;
    Application->MessageBox(win32::Utf8ToCp932("オーディオ デバイスを開けません。"),
                            Application->Title(), MB_OK | MB_ICONSTOP);
    return;
  }
  if (IsMidiMusic(CurrentMusic)) {
    MediaPlayer1->SetFileName(CurrentMusic);
    try {
      MediaPlayer1->Open();
    } catch (const EMCIDeviceError &) {
      // Treated as a missing file: no music for the rest of the run.
      EndMusicForTheRun();
      return;
    }
    // The piece just opened plays; opening it again would read it a second time.
    MediaPlayer1->Play();
    MidiPollCount = 0;
  } else if (IsMp3Music(CurrentMusic)) {
    PlayMp3();
  }
  DrawMusicTitle();
}

void TSayloomLumivaneSaverForm::EndMusicForTheRun() {
  vbmp3_free();
  MusicOn = false;
}

void TSayloomLumivaneSaverForm::ChooseMusic() {
  if (!MusicRandom) {
    MusicOn = FileExists(CurrentMusic);
    return;
  }
  if (!DirectoryExists(MusicFolder)) {
    FallBackToMusicName();
    return;
  }
  FoundMusicList = std::make_unique<TStringList>();
  FoundListRelease release(FoundMusicList, SearchedMusicFolders);
  Application->ProcessMessages();
  SearchMusicFiles(MusicFolder);
  if (FoundMusicList->Count() == 0) {
    FallBackToMusicName();
    return;
  }
  BuildMusicList();
  PickNextMusic();
}

void TSayloomLumivaneSaverForm::FallBackToMusicName() {
  MusicRandom = false;
  MusicOn = FileExists(CurrentMusic);
}

void TSayloomLumivaneSaverForm::SearchMusicFiles(const AnsiString &Folder) {
  const AnsiString path = IncludeTrailingPathDelimiter(Folder);
  // Links to folders are followed, each folder entered once, so a link back into the tree cannot
  // make the search go round for ever.
  win32::FileIdentity folder;
  if (!win32::IdentifyFile(path.c_str(), folder) || !SearchedMusicFolders.insert(folder).second)
    return;
  TSearchRec found;
  if (FindFirst(path + "*.*", faAnyFile, found) != 0)
    return;
  do {
    if ((found.Attr & faDirectory) != 0) {
      if (found.Name != "." && found.Name != "..")
        SearchMusicFiles(path + found.Name);
    } else if (IsMidiMusic(found.Name) || IsMp3Music(found.Name)) {
      FoundMusicList->Add(path + found.Name);
    }
  } while (FindNext(found) == 0);
  FindClose(found);
}

void TSayloomLumivaneSaverForm::BuildMusicList() {
  MusicPlayList.clear();
  for (int k = 0; k < FoundMusicList->Count(); ++k)
    MusicPlayList.push_back((*FoundMusicList)[k]);
  MusicCount = static_cast<std::int32_t>(MusicPlayList.size());
  MusicPlayed.assign(MusicPlayList.size(), false);
  MusicRandom = MusicCount != 1;
}

void TSayloomLumivaneSaverForm::PickNextMusic() {
  if (MusicPlayedCount == MusicCount) {
    MusicPlayed.assign(MusicPlayed.size(), false);
    MusicPlayedCount = 0;
  }
  std::int32_t i = 0;
  do {
    i = Random(MusicCount);
  } while (MusicPlayed[i]);
  CurrentMusic = MusicPlayList[i];
  MusicPlayed[i] = true;
  ++MusicPlayedCount;
}

void TSayloomLumivaneSaverForm::PlayMidi() {
  MediaPlayer1->Close();
  MediaPlayer1->SetFileName(CurrentMusic);
  MediaPlayer1->Open();
  MediaPlayer1->Play();
  MidiPollCount = 0;
}

void TSayloomLumivaneSaverForm::PlayMp3() {
  vbmp3_close();
  vbmp3_open(CurrentMusic.c_str(), Mp3Info.data());
  vbmp3_play();
  Mp3StartTime = timeGetTime();
}

void TSayloomLumivaneSaverForm::StartPickedMusic() {
  if (!IsMidiMusic(CurrentMusic)) {
    PlayMp3();
    return;
  }
  try {
    PlayMidi();
  } catch (const EMCIDeviceError &) {
    // The frame pass shows the error; a file that cannot be opened now is not picked again, so
    // a folder gone from under the saver gives one box per file, not one every second.
    DropCurrentMusic();
    throw;
  }
}

void TSayloomLumivaneSaverForm::DropCurrentMusic() {
  const auto entry = std::find(MusicPlayList.begin(), MusicPlayList.end(), CurrentMusic);
  const auto place = entry - MusicPlayList.begin();
  // The file was picked in this cycle, so it leaves the cycle's count too.
  MusicPlayedCount -= MusicPlayed[place] ? 1 : 0;
  MusicPlayed.erase(MusicPlayed.begin() + place);
  MusicPlayList.erase(entry);
  MusicCount = static_cast<std::int32_t>(MusicPlayList.size());
  // Nothing left to play: as when the set-up found nothing.
  if (MusicCount == 0)
    EndMusicForTheRun();
}

void TSayloomLumivaneSaverForm::MonitorMusic() {
  // The close handler may have stopped the music earlier in this frame pass.
  if (MusicStopped)
    return;
  if (IsMidiMusic(CurrentMusic))
    MonitorMidi();
  else
    MonitorMp3();
}

void TSayloomLumivaneSaverForm::MonitorMidi() {
  if (++MidiPollCount < MidiPollPasses)
    return;
  MidiPollCount = 0;
  if (MediaPlayer1->Mode() == mpPlaying)
    return;
  const bool open = MediaPlayer1->DeviceID() != 0;
  if (!MusicRandom) {
    if (open) {
      MediaPlayer1->Stop();
      MediaPlayer1->SetPosition(0);
      MediaPlayer1->Play();
    }
  } else {
    if (open) {
      MediaPlayer1->Stop();
      MediaPlayer1->Close();
    }
    PickNextMusic();
    StartPickedMusic();
  }
  DrawMusicTitle();
}

void TSayloomLumivaneSaverForm::MonitorMp3() {
  if (!Mp3HasEnded())
    return;
  if (!MusicRandom) {
    PlayMp3();
  } else {
    vbmp3_close();
    PickNextMusic();
    StartPickedMusic();
  }
  DrawMusicTitle();
}

bool TSayloomLumivaneSaverForm::Mp3HasEnded() const {
  std::int32_t playingSeconds = 0;
  std::memcpy(&playingSeconds, Mp3Info.data() + VBMP3_PLAYTIME_OFFSET, sizeof playingSeconds);
  // Measured as elapsed time, so a clock that wraps past 2^32 while a file plays does not hold
  // the file back for ever.
  const std::int64_t elapsed = timeGetTime() - Mp3StartTime;
  return elapsed > playingSeconds * MillisecondsPerSecond + Mp3EndMarginMs;
}

void TSayloomLumivaneSaverForm::DrawMusicTitle() {
  RenderTextToTexture(MusicTitleTex.get(), nullptr, WideToAnsi(ShortenMusicTitle(CurrentMusic)),
                      CharWriter.get());
}

void TSayloomLumivaneSaverForm::StopMusic() {
  if (!MusicOn || !MusicStarted || MusicStopped)
    return;
  MusicStopped = true;
  if (IsMidiMusic(CurrentMusic) && MediaPlayer1->DeviceID() != 0) {
    MediaPlayer1->Stop();
    MediaPlayer1->Close();
  }
  vbmp3_free();
}
