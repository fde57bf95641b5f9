#include "platform/audio/audio_device.h"

#include "platform/win32/file_names.h"

#include <SDL2/SDL.h>
#include <iterator>

namespace audio {

namespace {

constexpr int ChunkSize = 2048;

int DeviceCount = 0;
// False while no user holds the device, and after SDL reported it lost until it opens again.
bool MixerOpen = false;
MusicUser Holder = MusicUser::None;
// The MIDI song on the channel, rendered through the mixer's music hook; nullptr while the
// channel plays SDL_mixer's own music or nothing.
MidiSong *HookedSong = nullptr;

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
  // Exactly the synthesizer's format: it is made before the device is open.
  if (Mix_OpenAudioDevice(OutputSampleRate, AUDIO_S16SYS, OutputChannels, ChunkSize, nullptr, 0) !=
      0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  MixerOpen = true;
  return true;
}

void CloseMixer() {
  UnhookSong();
  Mix_HaltMusic();
  Holder = MusicUser::None;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  MixerOpen = false;
}

// SDL reports an output device it lost (unplugged, or its sound server gone, which the driver
// finds as a failed stream) as removed; this process opens no other output device than the
// mixer's. A lost device plays nothing more, so it is closed, its users keeping their count.
void CloseIfLost() {
  if (!MixerOpen)
    return;
  SDL_Event events[8];
  bool lost = false;
  int count = 0;
  while ((count = SDL_PeepEvents(events, std::size(events), SDL_GETEVENT, SDL_AUDIODEVICEADDED,
                                 SDL_AUDIODEVICEREMOVED)) > 0)
    for (int k = 0; k < count; ++k)
      lost = lost || (events[k].type == SDL_AUDIODEVICEREMOVED && events[k].adevice.iscapture == 0);
  if (lost)
    CloseMixer();
}

// A piece starts: a device lost while its users held it opens again once it can.
bool ReopenIfLost() {
  CloseIfLost();
  return MixerOpen || (DeviceCount > 0 && OpenMixer());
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
  if (--DeviceCount == 0 && MixerOpen)
    CloseMixer();
}

int OpenDeviceCount() { return DeviceCount; }

Mix_Music *LoadMusic(const char *cp932Path) {
  if (!ReopenIfLost())
    return nullptr;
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
  if (DeviceCount == 0 || music == nullptr || !ReopenIfLost())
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
  if (DeviceCount == 0 || song == nullptr || !ReopenIfLost())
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
  CloseIfLost();
  if (!HoldsMusic(user) || MusicPaused(user))
    return false;
  return HookedSong != nullptr ? !MidiSongEnded(*HookedSong) : Mix_PlayingMusic() != 0;
}

MusicUser MusicHolder() { return Holder; }

} // namespace audio
