/*
 * Copies the bytes into a new memory stream and rewinds it for reading.
 */
#include "tests/support/memory_stream.h"

namespace support {

TMemoryStream StreamOf(const std::vector<std::uint8_t> &bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  return stream;
}

} // namespace support
