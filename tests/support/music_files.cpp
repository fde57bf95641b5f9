#include "tests/support/music_files.h"

#include "tests/support/files.h"

#include <cmath>
#include <cstdint>

namespace support {

namespace {

constexpr int TicksPerQuarter = 480;
constexpr int MicrosecondsPerQuarter = 500000;
constexpr int Mp3SampleRate = 44100;
constexpr int Mp3SamplesPerFrame = 1152;
// 144 * 128000 / 44100, no padding.
constexpr int Mp3FrameBytes = 417;

void Append32(std::string &bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendVariableLength(std::string &bytes, std::uint32_t value) {
  std::string groups(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0)
    groups.insert(groups.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  bytes += groups;
}

} // namespace

std::string MidiFileBytes(int noteMilliseconds) {
  std::string track;
  track += std::string("\x00\xFF\x51\x03", 4);
  track.push_back(static_cast<char>((MicrosecondsPerQuarter >> 16) & 0xFF));
  track.push_back(static_cast<char>((MicrosecondsPerQuarter >> 8) & 0xFF));
  track.push_back(static_cast<char>(MicrosecondsPerQuarter & 0xFF));
  track += std::string("\x00\x90\x3C\x64", 4);
  AppendVariableLength(track,
                       static_cast<std::uint32_t>(static_cast<std::int64_t>(noteMilliseconds) *
                                                  1000 * TicksPerQuarter / MicrosecondsPerQuarter));
  track += std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);

  std::string file = "MThd";
  Append32(file, 6);
  file += std::string("\x00\x00\x00\x01", 4);
  file.push_back(static_cast<char>(TicksPerQuarter >> 8));
  file.push_back(static_cast<char>(TicksPerQuarter & 0xFF));
  file += "MTrk";
  Append32(file, static_cast<std::uint32_t>(track.size()));
  return file + track;
}

std::string Mp3FileBytes(double seconds) {
  const int frames = static_cast<int>(std::ceil(seconds * Mp3SampleRate / Mp3SamplesPerFrame));
  // Sync, MPEG-1 layer III without CRC; 128 kbit/s at 44.1 kHz; stereo. The side information
  // and main data left zero decode as silence.
  std::string frame(Mp3FrameBytes, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  std::string file;
  for (int k = 0; k < frames; ++k)
    file += frame;
  return file;
}

void WriteMidiFileOfZeros(const std::filesystem::path &file, std::uintmax_t bytes) {
  std::string header = "MThd";
  Append32(header, 6);
  header += std::string("\x00\x00\x00\x01\x01\xE0", 6);
  header += "MTrk";
  Append32(header, static_cast<std::uint32_t>(bytes - header.size() - 4));
  WriteFile(file, header);
  std::filesystem::resize_file(file, bytes);
}

} // namespace support
