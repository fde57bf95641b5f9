// Feeds any bytes to the MIDI player as a .mid file: its open must end in an open player or in
// EMCIDeviceError, never in a crash, a hang or a runaway allocation, and it may open only a file
// that begins with a header chunk, has a track chunk after it, and is no larger than any real
// MIDI file. What the synthesizer makes of the events, once the piece plays, is not tried here.
#include "platform/audio/audio_device.h"
#include "platform/vcl/media_player.h"

#include "fuzz/input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t BigEndian32(const std::uint8_t *bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

bool IsHeaderThenTrack(const std::uint8_t *data, std::size_t size) {
  if (size < 8 || std::memcmp(data, "MThd", 4) != 0)
    return false;
  const std::uint64_t track = 8 + std::uint64_t(BigEndian32(data + 4));
  return BigEndian32(data + 4) >= 6 && track + 4 <= size &&
         std::memcmp(data + track, "MTrk", 4) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Held for the whole run, so that each input's open and close of the player only count.
  if (!audio::OpenDevice())
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const AnsiString &input = fuzz::WriteInputFile("midi_input_", ".mid", data, size);
  TMediaPlayer player(nullptr);
  player.SetFileName(input);
  try {
    player.Open();
  } catch (const EMCIDeviceError &) {
    return 0;
  }
  if (!IsHeaderThenTrack(data, size) || size > std::size_t(audio::MaxMidiFileBytes) ||
      player.Mode() != mpStopped)
    std::abort();
  player.Close();
  return 0;
}
