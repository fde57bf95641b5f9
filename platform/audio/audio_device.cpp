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
// The MIDI song on the channel, rendered through the mixer's music hook; nullptr while the
// channel plays SDL_mixer's own music or nothing.
MidiSong *HookedSong = nullptr;

void ChooseSoundFont() {
  const char *chosen = std::getenv("SDL_SOUNDFONTS");
  if (chosen == nullptr || *chosen == '\0')
    Mix_SetSoundFonts(GeneralMidiSoundFont);
}

void RenderHookedSong(void *song, Uint8 *stream, int bytes) {
  RenderMidiSong(*static_cast<MidiSong *>(song), stream, bytes);
}

// Once this returns the hook is no longer running, so the song may be changed or freed.
void UnhookSong() {
  if (HookedSong == nullptr)
    return;
  Mix_HookMusic(nullptr, nullptr);
  HaltMidiSong(*HookedSong);
  HookedSong = nullptr;
}

bool OpenMixer() {
  // The program decides how it ends on a signal; SDL's handlers would only post a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return false;
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(SampleRate, AUDIO_S16SYS, Channels, ChunkSize) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  ChooseSoundFont();
  return true;
}

void CloseMixer() {
  UnhookSong();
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

MidiSong *LoadMidi(const char *cp932Path) { return ReadMidiSong(cp932Path); }

void FreeMidi(MidiSong *song) {
  if (song != nullptr && song == HookedSong) {
    UnhookSong();
    Holder = MusicUser::None;
  }
  DeleteMidiSong(song);
}

bool PlayMusic(MusicUser user, Mix_Music *music) {
  if (DeviceCount == 0 || music == nullptr)
    return false;
  UnhookSong();
  Holder = user;
  if (Mix_PlayMusic(music, 0) != 0) {
    Holder = MusicUser::None;
    return false;
  }
  return true;
}

bool PlayMidi(MusicUser user, MidiSong *song) {
  if (DeviceCount == 0 || song == nullptr)
    return false;
  UnhookSong();
  Mix_HaltMusic();
  RewindMidiSong(*song);
  HookedSong = song;
  Holder = user;
  Mix_HookMusic(RenderHookedSong, song);
  return true;
}

void PauseMusic(MusicUser user) {
  if (!HoldsMusic(user))
    return;
  if (HookedSong != nullptr)
    PauseMidiSong(*HookedSong, true);
  else
    Mix_PauseMusic();
}

void ResumeMusic(MusicUser user) {
  if (!HoldsMusic(user))
    return;
  if (HookedSong != nullptr)
    PauseMidiSong(*HookedSong, false);
  else
    Mix_ResumeMusic();
}

void HaltMusic(MusicUser user) {
  if (!HoldsMusic(user))
    return;
  UnhookSong();
  Mix_HaltMusic();
  Holder = MusicUser::None;
}

bool HoldsMusic(MusicUser user) { return user != MusicUser::None && Holder == user; }

bool MusicPaused(MusicUser user) {
  if (!HoldsMusic(user))
    return false;
  return HookedSong != nullptr ? MidiSongPaused(*HookedSong) : Mix_PausedMusic() != 0;
}

bool MusicPlaying(MusicUser user) {
  if (!HoldsMusic(user) || MusicPaused(user))
    return false;
  return HookedSong != nullptr ? !MidiSongEnded(*HookedSong) : Mix_PlayingMusic() != 0;
}

MusicUser MusicHolder() { return Holder; }

} // namespace audio
