// Feeds any bytes to the archive reader, once as a whole archive file and once as the packed
// bytes of one entry whose size the first four bytes give: every input must end in an entry or
// in an exception, never in a crash, a hang or a runaway allocation.
#include "archive/vla_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

TMemoryStream StreamOf(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  return stream;
}

void LoadEntries(const std::uint8_t *data, std::size_t size) {
  for (const char *id : {"Flickett.bmp", "hikari1.BMP"}) {
    TMemoryStream archive = StreamOf(data, size);
    try {
      VLALoadEntry(archive, id);
    } catch (const Exception &) {
    }
  }
}

void ExpandPacked(const std::uint8_t *data, std::size_t size) {
  std::int32_t outputSize;
  if (size < sizeof outputSize)
    return;
  std::memcpy(&outputSize, data, sizeof outputSize);
  TMemoryStream packed = StreamOf(data + sizeof outputSize, size - sizeof outputSize);
  try {
    ExpandBPE(packed, outputSize);
  } catch (const Exception &) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  LoadEntries(data, size);
  ExpandPacked(data, size);
  return 0;
}
