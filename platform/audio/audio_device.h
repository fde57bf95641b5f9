// The one audio device of the process, shared by the MIDI media player and the MP3 library, and
// the one music channel of SDL_mixer that either of them may hold. Its state exists once in the
// process: the code is built into VBMP3.dll, which exports it to the media player.
#pragma once

#include "platform/audio/midi_synth.h"

#include <SDL2/SDL_mixer.h>

namespace audio {

// Who holds the music channel.
enum class MusicUser { None, MediaPlayer, Mp3Library };

// Opens the device on the first call and counts the calls; false (and nothing counted) when no
// audio device can be opened.
bool OpenDevice();
// Gives back one OpenDevice; the last one closes the device.
void CloseDevice();
int OpenDeviceCount();

// Loads an MP3 file (code page 932 path); nullptr when the file cannot be read or decoded.
Mix_Music *LoadMusic(const char *cp932Path);
// Reads a MIDI file (code page 932 path), played through the TimGM6mb SoundFont unless
// SDL_SOUNDFONTS names another; nullptr when it cannot be read or is larger than any real MIDI
// file (MaxMidiFileBytes).
MidiSong *LoadMidi(const char *cp932Path);
// Frees a song, first taking it off the channel if it is there.
void FreeMidi(MidiSong *song);

// Starts `music` or `song` from its beginning for `user`, taking the channel from whoever held
// it.
bool PlayMusic(MusicUser user, Mix_Music *music);
bool PlayMidi(MusicUser user, MidiSong *song);
// These act only while `user` holds the channel.
void PauseMusic(MusicUser user);
void ResumeMusic(MusicUser user);
// Halts the music and gives the channel back.
void HaltMusic(MusicUser user);
bool HoldsMusic(MusicUser user);
bool MusicPaused(MusicUser user);
// True while `user` holds the channel and its music is sounding (not paused, not ended).
bool MusicPlaying(MusicUser user);
MusicUser MusicHolder();

} // namespace audio
