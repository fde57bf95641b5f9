// A saver started with background music: music files made in a folder of the test, the BGM
// settings written before start-up, and the set-up run half a second later.
#pragma once

#include "platform/audio/audio_device.h"
#include "platform/vbmp3/vbmp3.h"
#include "saver/background_music.h"
#include "tests/saver/saver_fixture.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"

#include <algorithm>
#include <cstring>

namespace saver_test {

// Answers the music's picks (draws over `musicCount` files) with the play-list place of the file
// named next in `Wanted`, or of the first file not yet played when none is named; every other
// draw of the saver gets 0.
class TMusicPicks final : public TRandomSource {
public:
  TMusicPicks(TSayloomLumivaneSaverForm *const &form, std::int32_t musicCount)
      : form_(form), musicCount_(musicCount) {
    SetRandomSource(this);
  }
  ~TMusicPicks() override { SetRandomSource(nullptr); }
  TMusicPicks(const TMusicPicks &) = delete;
  TMusicPicks &operator=(const TMusicPicks &) = delete;

  std::int32_t Next(std::int32_t range) override {
    if (range != musicCount_)
      return 0;
    const std::vector<AnsiString> &list = form_->MusicPlayList;
    if (Wanted.empty())
      return static_cast<std::int32_t>(
          std::find(form_->MusicPlayed.begin(), form_->MusicPlayed.end(), false) -
          form_->MusicPlayed.begin());
    const AnsiString wanted = Wanted.front();
    Wanted.erase(Wanted.begin());
    const auto found = std::find_if(list.begin(), list.end(), [&](const AnsiString &path) {
      return ExtractFileName(path) == wanted;
    });
    EXPECT_NE(found, list.end()) << wanted;
    return static_cast<std::int32_t>(found - list.begin());
  }

  std::vector<AnsiString> Wanted;

private:
  TSayloomLumivaneSaverForm *const &form_;
  std::int32_t musicCount_;
};

class MusicFixture : public SaverFixture {
protected:
  void TearDown() override {
    SaverFixture::TearDown();
    // The library lives for the whole test program: give back what a saver left in it.
    vbmp3_free();
  }

  // Writes a music file below the test's music folder; returns its code page 932 path.
  AnsiString MusicFile(const std::string &utf8Name, const std::string &bytes) {
    const std::filesystem::path path = MusicFolder() / utf8Name;
    std::filesystem::create_directories(path.parent_path());
    support::WriteFile(path, bytes);
    return win32::Utf8ToCp932(path.string());
  }
  AnsiString MidiFile(const std::string &utf8Name) {
    return MusicFile(utf8Name, support::MidiFileBytes(60000));
  }
  AnsiString Mp3File(const std::string &utf8Name, double seconds) {
    return MusicFile(utf8Name, support::Mp3FileBytes(seconds));
  }
  std::filesystem::path MusicFolder() const { return Folder / "music"; }
  AnsiString MusicFolderName() const { return win32::Utf8ToCp932(MusicFolder().string()); }

  void WriteMusicSettings(bool random, const AnsiString &musicName, const AnsiString &folder) {
    WriteUserFile("Settei.ini", "[BGM]\r\nMusic=1\r\nRandom=" + std::string(random ? "1" : "0") +
                                    "\r\nMusicName=" + musicName + "\r\nMusicFolda=" + folder +
                                    "\r\n");
  }
  // Starts the saver and runs the frame pass that sets the music up.
  void StartWithMusicSetUp() {
    CreateSaver();
    Clock.Advance(500);
    Pass();
    ASSERT_TRUE(Form->MusicStarted);
  }

  bool TitleShown() {
    const std::vector<TPVSpriteItem> sprites = DrawSceneSprites();
    return std::any_of(sprites.begin(), sprites.end(), [this](const TPVSpriteItem &sprite) {
      return sprite.Texture == Form->MusicTitleTex.get();
    });
  }
  // The title texture is as wide as this text written by the character writer.
  UINT TitleWidthOf(const WideString &title) {
    return static_cast<UINT>(Form->CharWriter->TextWidth(WideToAnsi(title)));
  }
  std::int32_t PlayingSeconds() const {
    std::int32_t seconds = 0;
    std::memcpy(&seconds, Form->Mp3Info.data() + VBMP3_PLAYTIME_OFFSET, sizeof seconds);
    return seconds;
  }
};

} // namespace saver_test
