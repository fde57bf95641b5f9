#include "platform/vbmp3/vbmp3.h"

#include "platform/audio/audio_device.h"
#include "platform/vbmp3/frame_walk.h"
#include "platform/win32/file_names.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

bool Ready = false;
Mix_Music *OpenedMusic = nullptr;

void WritePlayingTime(void *info, std::int32_t seconds) {
  std::memcpy(static_cast<unsigned char *>(info) + VBMP3_PLAYTIME_OFFSET, &seconds, sizeof seconds);
}

// Whole seconds, as the record holds them; a length the walk cannot tell counts as 0.
std::int32_t PlayingSeconds(const char *fileName) {
  const std::optional<double> seconds = vbmp3::WalkedSeconds(win32::LinuxFileName(fileName));
  return seconds.has_value() && *seconds > 0 ? static_cast<std::int32_t>(*seconds) : 0;
}

} // namespace

BOOL vbmp3_init() {
  if (!Ready)
    Ready = audio::OpenDevice();
  return Ready ? TRUE : FALSE;
}

BOOL vbmp3_open(const char *fileName, void *info) {
  vbmp3_close();
  if (info != nullptr)
    std::memset(info, 0, VBMP3_INFO_SIZE);
  // SDL_mixer takes the type from the name, and libmpg123 finds a few false frames in other
  // files (the samples of a WAV file): played, they are bursts of noise.
  if (!Ready || fileName == nullptr || !vbmp3::HoldsMpegAudio(win32::LinuxFileName(fileName)))
    return FALSE;
  OpenedMusic = audio::LoadMusic(fileName);
  if (OpenedMusic != nullptr && Mix_GetMusicType(OpenedMusic) != MUS_MP3)
    vbmp3_close();
  if (OpenedMusic == nullptr)
    return FALSE;
  if (info != nullptr)
    WritePlayingTime(info, PlayingSeconds(fileName));
  return TRUE;
}

BOOL vbmp3_play() {
  return audio::PlayMusic(audio::MusicUser::Mp3Library, OpenedMusic) ? TRUE : FALSE;
}

BOOL vbmp3_close() {
  audio::HaltMusic(audio::MusicUser::Mp3Library);
  if (OpenedMusic != nullptr)
    Mix_FreeMusic(OpenedMusic);
  OpenedMusic = nullptr;
  return TRUE;
}

BOOL vbmp3_free() {
  vbmp3_close();
  if (Ready)
    audio::CloseDevice();
  Ready = false;
  return TRUE;
}
