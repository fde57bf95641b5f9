// Bytes as a stream, for the readers that take one (pictures, archives).
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <vector>

namespace support {

// A memory stream holding the bytes, positioned at their start.
TMemoryStream StreamOf(const std::vector<std::uint8_t> &bytes);

} // namespace support
