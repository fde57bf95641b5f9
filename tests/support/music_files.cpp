/*
 * Builds MIDI and MP3 files as byte strings, plus one MIDI file on disk. MIDI tracks are event
 * strings that start with TempoEvent and end with EndOfTrack, wrapped by Format0File. MP3 files
 * are runs of SilentFrame, each frame's bitrate chosen by FrameBitrate and their number by
 * FramesLasting. All numbers go out big-endian through Append32, AppendVariableLength or
 * AppendSyncsafe32.
 */
#include "tests/support/music_files.h"

#include "tests/support/files.h"

#include <cmath>
#include <cstdint>

namespace support {

namespace {

// At 500000 microseconds per quarter, a quarter lasts half a second, so 480 ticks make 500 ms.
constexpr int TicksPerQuarter = 480;
constexpr int MicrosecondsPerQuarter = 500000;
constexpr int Mp3SampleRate = 44100;
constexpr int Mp3SamplesPerFrame = 1152;
// Past the frame header and the side information of an MPEG-1 stereo frame.
constexpr std::size_t HeaderFrameTagOffset = 4 + 32;

// A layer III frame header's bitrate index and its frame's length in bytes at 44.1 kHz, no
// padding: 144 * bitrate / 44100.
struct Mp3Bitrate {
  char index;
  int frameBytes;
};
constexpr Mp3Bitrate Kbps128{9, 417};
constexpr Mp3Bitrate Kbps192{11, 626};
constexpr Mp3Bitrate Kbps320{14, 1044};
constexpr Mp3Bitrate FreeFormat128{0, 417};

void Append32(std::string &bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Seven bits per byte, highest group first, with the top bit set on every byte but the last; 480
// gives 0x83 0x60.
void AppendVariableLength(std::string &bytes, std::uint32_t value) {
  std::string groups(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0)
    groups.insert(groups.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  bytes += groups;
}

// Sync, MPEG-1 layer III without CRC; the bitrate at 44.1 kHz; stereo. The side information and
// main data left zero decode as silence.
std::string SilentFrame(Mp3Bitrate bitrate) {
  std::string frame(static_cast<std::size_t>(bitrate.frameBytes), '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = static_cast<char>(bitrate.index << 4);
  return frame;
}

int FramesLasting(double seconds) {
  // Rounded up so the file lasts at least `seconds`: one second is 44100 / 1152 = 38.3 frames, so
  // 39.
  return static_cast<int>(std::ceil(seconds * Mp3SampleRate / Mp3SamplesPerFrame));
}

Mp3Bitrate FrameBitrate(Mp3Rate rate, int frame) {
  if (rate == Mp3Rate::Constant)
    return Kbps128;
  if (rate == Mp3Rate::FreeFormat)
    return FreeFormat128;
  if (frame == 0)
    return Kbps320;
  return frame % 2 == 1 ? Kbps128 : Kbps192;
}

// A syncsafe integer: seven bits in each byte.
void AppendSyncsafe32(std::string &bytes, std::uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7)
    bytes.push_back(static_cast<char>((value >> shift) & 0x7F));
}

// The tempo event that starts a track.
std::string TempoEvent() {
  std::string event("\x00\xFF\x51\x03", 4);
  event.push_back(static_cast<char>((MicrosecondsPerQuarter >> 16) & 0xFF));
  event.push_back(static_cast<char>((MicrosecondsPerQuarter >> 8) & 0xFF));
  event.push_back(static_cast<char>(MicrosecondsPerQuarter & 0xFF));
  return event;
}

const std::string EndOfTrack("\x00\xFF\x2F\x00", 4);

std::string Format0File(const std::string &track) {
  std::string file = "MThd";
  Append32(file, 6);
  file += std::string("\x00\x00\x00\x01", 4);
  file.push_back(static_cast<char>(TicksPerQuarter >> 8));
  file.push_back(static_cast<char>(TicksPerQuarter & 0xFF));
  file += "MTrk";
  Append32(file, static_cast<std::uint32_t>(track.size()));
  return file + track;
}

} // namespace

std::string MidiFileBytes(int noteMilliseconds) {
  std::string track = TempoEvent() + std::string("\x00\x90\x3C\x64", 4);
  // The note-off's delta in ticks: 500 ms gives 500 * 1000 * 480 / 500000 = 480. It is widened to
  // 64 bits first so the product stays in range for long notes.
  AppendVariableLength(track,
                       static_cast<std::uint32_t>(static_cast<std::int64_t>(noteMilliseconds) *
                                                  1000 * TicksPerQuarter / MicrosecondsPerQuarter));
  track += std::string("\x80\x3C\x00", 3) + EndOfTrack;
  return Format0File(track);
}

std::string MidiPieceBytes(std::size_t bytes) {
  constexpr int LowestNote = 36;
  constexpr int Notes = 48;
  constexpr char SixteenthTicks = TicksPerQuarter / 4;
  std::string track = TempoEvent();
  // Each step adds 8 bytes, and the loop stops once the track alone reaches `bytes`, so the
  // finished file is longer than asked. Stepping by 7 modulo 48 keeps the notes between 36 and 83.
  for (int k = 0; track.size() < bytes; ++k) {
    const char note = static_cast<char>(LowestNote + (k * 7) % Notes);
    track += std::string{'\x00', '\x90', note, '\x50', SixteenthTicks, '\x80', note, '\x00'};
  }
  return Format0File(track + EndOfTrack);
}

std::string Mp3FileBytes(double seconds, Mp3Rate rate) {
  std::string file;
  const int frames = FramesLasting(seconds);
  for (int k = 0; k < frames; ++k)
    file += SilentFrame(FrameBitrate(rate, k));
  return file;
}

std::string Mp3FileWithHeaderFrameBytes(double seconds, Mp3Rate rate) {
  const std::string audio = Mp3FileBytes(seconds, rate);
  // The header frame is a 128 kbit/s frame whatever `rate` is; its 16-byte tag overwrites zeros at
  // HeaderFrameTagOffset.
  std::string header = SilentFrame(Kbps128);
  std::string tag = rate == Mp3Rate::Variable ? "Xing" : "Info";
  // Flags: the frame count and the byte count follow.
  Append32(tag, 3);
  // The frame count covers only the audio frames, while the byte count includes the header frame.
  Append32(tag, static_cast<std::uint32_t>(FramesLasting(seconds)));
  Append32(tag, static_cast<std::uint32_t>(header.size() + audio.size()));
  header.replace(HeaderFrameTagOffset, tag.size(), tag);
  return header + audio;
}

std::string Id3v2PictureTagBytes(std::size_t pictureBytes) {
  // Text encoding, MIME type, picture type (front cover), empty description, then the picture.
  std::string picture = std::string("\0image/jpeg\0\x03\0", 14) + std::string(pictureBytes, '\x5A');
  std::string frame = "APIC";
  Append32(frame, static_cast<std::uint32_t>(picture.size()));
  frame += std::string(2, '\0');
  frame += picture;
  std::string tag = std::string("ID3\x03\0\0", 6);
  // The tag size is syncsafe and leaves out the tag's own 10-byte header. For 100 picture bytes,
  // the frame body is 114, the APIC frame 124 and the whole string 134.
  AppendSyncsafe32(tag, static_cast<std::uint32_t>(frame.size()));
  return tag + frame;
}

void WriteMidiFileOfZeros(const std::filesystem::path &file, std::uintmax_t bytes) {
  std::string header = "MThd";
  Append32(header, 6);
  header += std::string("\x00\x00\x00\x01\x01\xE0", 6);
  header += "MTrk";
  // The chunk length counts from after its own four bytes: the header plus "MTrk" take 18 bytes,
  // so 1000 bytes give 978. `bytes` must be at least 22.
  Append32(header, static_cast<std::uint32_t>(bytes - header.size() - 4));
  WriteFile(file, header);
  std::filesystem::resize_file(file, bytes);
}

} // namespace support
