#include "platform/vcl/media_player.h"

#include "platform/audio/audio_device.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace {

// Each open gets its own device number, as the platform hands them out.
MCIDEVICEID NextDeviceId = 1;

AnsiString MciText(const char *utf8) { return win32::Utf8ToCp932(utf8); }

std::uint32_t BigEndian32(const char *bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < 4; ++k)
    value = (value << 8) | static_cast<unsigned char>(bytes[k]);
  return value;
}

// A standard MIDI file: its header chunk, then a track chunk. The synthesizer takes any bytes
// and fails only while playing, so the player looks for itself.
bool IsStandardMidiFile(const AnsiString &fileName) {
  std::ifstream file(FileSystemPath(fileName), std::ios::binary);
  std::array<char, 8> header{};
  if (!file.read(header.data(), header.size()) || std::string_view(header.data(), 4) != "MThd")
    return false;
  const std::uint32_t headerLength = BigEndian32(header.data() + 4);
  constexpr std::uint32_t MinimumHeaderLength = 6;
  std::array<char, 4> track{};
  return headerLength >= MinimumHeaderLength && file.seekg(headerLength, std::ios::cur) &&
         file.read(track.data(), track.size()) && std::string_view(track.data(), 4) == "MTrk";
}

} // namespace

TMediaPlayer::TMediaPlayer(TComponent *AOwner) : TComponent(AOwner) {
  // The synthesizer is made while the program goes on, so the first piece seldom waits for it.
  audio::StartSynthesizer();
}

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::Open() {
  Close();
  if (!audio::OpenDevice())
    throw EMCIDeviceError(MciText("オーディオ デバイスを開けません。"));
  if (IsStandardMidiFile(fileName_))
    song_ = audio::LoadMidi(fileName_.c_str());
  if (song_ == nullptr) {
    audio::CloseDevice();
    throw EMCIDeviceError(MciText("MIDI ファイルを開けません: ") + fileName_);
  }
  deviceId_ = NextDeviceId++;
}

void TMediaPlayer::CheckIfOpen() const {
  if (deviceId_ == 0)
    throw EMCIDeviceError(MciText("MCI デバイスが開かれていません。"));
}

void TMediaPlayer::Play() {
  CheckIfOpen();
  if (audio::MusicPaused(audio::MusicUser::MediaPlayer)) {
    audio::ResumeMusic(audio::MusicUser::MediaPlayer);
    return;
  }
  audio::PlayMidi(audio::MusicUser::MediaPlayer, song_);
}

void TMediaPlayer::Stop() {
  CheckIfOpen();
  if (audio::MusicPlaying(audio::MusicUser::MediaPlayer))
    audio::PauseMusic(audio::MusicUser::MediaPlayer);
}

void TMediaPlayer::SetPosition(int) {
  CheckIfOpen();
  audio::HaltMusic(audio::MusicUser::MediaPlayer);
}

void TMediaPlayer::Close() {
  if (deviceId_ == 0)
    return;
  audio::FreeMidi(song_);
  song_ = nullptr;
  deviceId_ = 0;
  audio::CloseDevice();
}

TMPModes TMediaPlayer::Mode() const {
  if (deviceId_ == 0)
    return mpNotReady;
  return audio::MusicPlaying(audio::MusicUser::MediaPlayer) ? mpPlaying : mpStopped;
}
