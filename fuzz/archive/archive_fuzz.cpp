// Feeds any bytes to the archive reader as a whole archive file: every input must end in an
// entry or in an exception, never in a crash, a hang or a runaway allocation.
#include "archive/vla_archive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  for (const char *id : {"Flickett.bmp", "hikari1.BMP"}) {
    TMemoryStream archive;
    archive.WriteBuffer(data, static_cast<std::int64_t>(size));
    archive.SetPosition(0);
    try {
      VLALoadEntry(archive, id);
    } catch (const Exception &) {
    }
  }
  return 0;
}
