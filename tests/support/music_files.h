// Small music files for the sound tests: a MIDI file holding one note, and an MP3 file of silent
// frames whose playing time is known to the frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace support {

// A format-0 MIDI file: one middle C held for `noteMilliseconds`.
std::string MidiFileBytes(int noteMilliseconds);
// An MPEG-1 layer III file (44.1 kHz, stereo, 128 kbit/s) of silent frames lasting at least
// `seconds`.
std::string Mp3FileBytes(double seconds);
// Writes a MIDI file of `bytes` bytes: a valid header, then one track chunk of zeros to the end,
// left as a hole that takes no room on the disk.
void WriteMidiFileOfZeros(const std::filesystem::path &file, std::uintmax_t bytes);

} // namespace support
