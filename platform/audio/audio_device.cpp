#include "platform/audio/audio_device.h"

#include "platform/win32/file_names.h"

#include <SDL2/SDL.h>
#include <cstdlib>

namespace audio {

namespace {

constexpr int SampleRate = 44100;
constexpr int Channels = 2;
constexpr int ChunkSize = 2048;
constexpr const char *GeneralMidiSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

int DeviceCount = 0;
MusicUser Holder = MusicUser::None;

void ChooseSoundFont() {
  const char *chosen = std::getenv("SDL_SOUNDFONTS");
  if (chosen == nullptr || *chosen == '\0')
    Mix_SetSoundFonts(GeneralMidiSoundFont);
}

bool OpenMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return false;
  Mix_Init(MIX_INIT_MID | MIX_INIT_MP3);
  if (Mix_OpenAudio(SampleRate, AUDIO_S16SYS, Channels, ChunkSize) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  ChooseSoundFont();
  return true;
}

void CloseMixer() {
  Mix_HaltMusic();
  Holder = MusicUser::None;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

bool OpenDevice() {
  if (DeviceCount == 0 && !OpenMixer())
    return false;
  ++DeviceCount;
  return true;
}

void CloseDevice() {
  if (DeviceCount == 0)
    return;
  if (--DeviceCount == 0)
    CloseMixer();
}

int OpenDeviceCount() { return DeviceCount; }

Mix_Music *LoadMusic(const char *cp932Path) {
  return Mix_LoadMUS(win32::LinuxFileName(cp932Path).c_str());
}

bool PlayMusic(MusicUser user, Mix_Music *music) {
  if (DeviceCount == 0 || music == nullptr)
    return false;
  Holder = user;
  if (Mix_PlayMusic(music, 0) != 0) {
    Holder = MusicUser::None;
    return false;
  }
  return true;
}

void PauseMusic(MusicUser user) {
  if (HoldsMusic(user))
    Mix_PauseMusic();
}

void ResumeMusic(MusicUser user) {
  if (HoldsMusic(user))
    Mix_ResumeMusic();
}

void HaltMusic(MusicUser user) {
  if (!HoldsMusic(user))
    return;
  Mix_HaltMusic();
  Holder = MusicUser::None;
}

bool HoldsMusic(MusicUser user) { return user != MusicUser::None && Holder == user; }

bool MusicPlaying(MusicUser user) {
  return HoldsMusic(user) && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

MusicUser MusicHolder() { return Holder; }

} // namespace audio
