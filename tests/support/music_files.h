// Small music files for the sound tests: a MIDI file holding one note, and MP3 files of silent
// frames whose playing time is known to the frame, laid out as encoders and taggers lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace support {

// A format-0 MIDI file: one middle C held for `noteMilliseconds`.
std::string MidiFileBytes(int noteMilliseconds);
// A format-0 MIDI file of at least `bytes` bytes: a run of short notes over four octaves, each
// struck and let go, as dense pieces hold them.
std::string MidiPieceBytes(std::size_t bytes);
// How the silent frames of an MP3 file are coded.
enum class Mp3Rate {
  // Every frame at 128 kbit/s.
  Constant,
  // A first frame at 320 kbit/s, the rest at 128 and 192 kbit/s in turn: the first frame alone
  // tells half the playing time, as in VBR files that encoders write without a header frame.
  Variable,
  // Every frame as long as at 128 kbit/s, its header stating no bitrate (free format, as
  // `lame --freeformat` writes): its length is where the next header starts.
  FreeFormat,
};

// An MPEG-1 layer III file (44.1 kHz, stereo) of silent frames lasting at least `seconds`, with
// no header frame.
std::string Mp3FileBytes(double seconds, Mp3Rate rate = Mp3Rate::Constant);
// The same behind a header frame (a silent frame holding no audio) that counts its frames and
// bytes, "Xing" for a variable rate and "Info" for a constant one.
std::string Mp3FileWithHeaderFrameBytes(double seconds, Mp3Rate rate);
// An ID3v2.3 tag holding one attached picture of `pictureBytes` bytes, to put before the frames.
std::string Id3v2PictureTagBytes(std::size_t pictureBytes);
// Writes a MIDI file of `bytes` bytes: a valid header, then one track chunk of zeros to the end,
// left as a hole that takes no room on the disk.
void WriteMidiFileOfZeros(const std::filesystem::path &file, std::uintmax_t bytes);

} // namespace support
