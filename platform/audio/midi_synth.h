// MIDI pieces played by one FluidSynth synthesizer that lives as long as the process, so its
// SoundFont is read once, not at every piece, and on a thread of its own, not on the caller's.
// The audio device module renders them on its music channel.
#pragma once

#include <SDL2/SDL_stdinc.h>

namespace audio {

struct MidiSong;

// The device's output, which the synthesizer renders: the device is opened for exactly this
// format (SDL converts for hardware that differs), so the synthesizer can be made before it.
constexpr int OutputSampleRate = 44100;
constexpr int OutputChannels = 2;

// No real piece comes near this size. A larger file is refused unread: the synthesizer would
// hold its events at many times the file's size.
constexpr long MaxMidiFileBytes = 16L << 20;

// Starts making the synthesizer and reading its SoundFonts (SDL_SOUNDFONTS, else TimGM6mb) on a
// worker thread; only the first call in the process does anything.
void StartSynthesizer();

// Reads a MIDI file (code page 932 path) for the synthesizer; nullptr when it cannot be read or
// is larger than MaxMidiFileBytes.
MidiSong *ReadMidiSong(const char *cp932Path);
// The song must no longer be rendered.
void DeleteMidiSong(MidiSong *song);

// Puts the song back to its beginning, sounding; it must not be rendered meanwhile. Waits for the
// synthesizer if it is not made yet.
void RewindMidiSong(MidiSong &song);
// Lets the song go from the synthesizer until it is rewound (it would otherwise move on with
// whatever piece the synthesizer renders); it must not be rendered meanwhile.
void HaltMidiSong(MidiSong &song);
// Writes `bytes` of the device's 16-bit output; a paused song leaves them as they are.
void RenderMidiSong(MidiSong &song, Uint8 *stream, int bytes);
void PauseMidiSong(MidiSong &song, bool paused);
bool MidiSongPaused(const MidiSong &song);
// True once the song's last event has sounded; the synthesizer's release may still ring on.
bool MidiSongEnded(const MidiSong &song);

} // namespace audio
