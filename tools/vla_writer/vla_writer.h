// Writes image archives (VLA format) for tests and build tools; the saver itself only reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vla_writer {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderSize = 256;
constexpr std::size_t kDirectoryEntrySize = 268;
constexpr std::size_t kIdSize = 256;
constexpr std::uint32_t kPackedFlag = 1;
// Packed data are cut into blocks of at most this many bytes, each with its own pair table.
constexpr std::size_t kDefaultBlockSize = 8192;

// An entry as it lies in the file: `stored` are the bytes at its DataOffset (packed or not),
// `unpackedSize` is written to the directory as it is. `id` is code page 932 and is written
// with its terminating NUL (cut to 255 bytes).
struct RawEntry {
  std::string id;
  Bytes stored;
  std::uint32_t unpackedSize = 0;
};

struct Entry {
  std::string id;
  Bytes contents;
};

// Byte pair encoding of `contents` in blocks of at most `blockSize` bytes.
Bytes PackBytePairs(std::span<const std::uint8_t> contents,
                    std::size_t blockSize = kDefaultBlockSize);

// Codes a pair table as the archive's reader expects it; `left[c] == c` makes c a literal.
Bytes EncodePairTable(std::span<const std::uint8_t, 256> left,
                      std::span<const std::uint8_t, 256> right);

// Header, directory and data, in this order; data offsets follow the directory.
Bytes LayOutArchive(std::uint32_t packFlag, const std::vector<RawEntry> &entries);

// A well-formed archive of `entries`, packed (PackFlag 1) or stored (PackFlag 0).
Bytes WriteArchive(const std::vector<Entry> &entries, bool packed);

} // namespace vla_writer
