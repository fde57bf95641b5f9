/*
 * Builds VLA archives in memory. WriteArchive turns each entry into a RawEntry, packed by
 * PackBytePairs or kept as it is, and LayOutArchive writes the header, the directory and then the
 * data. PackBytePairs cuts the contents into blocks that PackBlock packs independently. PackBlock
 * keeps replacing the most frequent adjacent pair with a byte value the block never uses, and
 * records each pair in left and right tables. It then emits the table through EncodePairTable, a
 * 32-bit code count and the codes.
 */
#include "tools/vla_writer/vla_writer.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace vla_writer {

namespace {

constexpr int kCodeCount = 256;
// A pair seen fewer times than this saves less than its table entry costs.
constexpr int kLeastUsefulCount = 4;

void Append32(Bytes &bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put32(Bytes &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct PairCount {
  int left = 0;
  int right = 0;
  int count = 0;
};

// Pairs are counted overlapping, so "aaa" counts aa twice though ReplacePair replaces it once;
// ties go to the lowest left then right byte, and input under two bytes gives count 0.
PairCount MostFrequentPair(const Bytes &codes) {
  std::vector<int> counts(kCodeCount * kCodeCount, 0);
  for (std::size_t i = 0; i + 1 < codes.size(); ++i)
    ++counts[codes[i] * kCodeCount + codes[i + 1]];
  auto best = std::max_element(counts.begin(), counts.end());
  int index = static_cast<int>(best - counts.begin());
  return {index / kCodeCount, index % kCodeCount, *best};
}

Bytes ReplacePair(const Bytes &codes, int left, int right, std::uint8_t code) {
  Bytes replaced;
  replaced.reserve(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i + 1 < codes.size() && codes[i] == left && codes[i + 1] == right) {
      replaced.push_back(code);
      ++i;
    } else {
      replaced.push_back(codes[i]);
    }
  }
  return replaced;
}

// left starts as the identity, so every code is a literal until it gets a pair; taken starts with
// every byte value the block holds, so a new code never collides with data.
Bytes PackBlock(std::span<const std::uint8_t> contents) {
  std::array<std::uint8_t, kCodeCount> left;
  std::array<std::uint8_t, kCodeCount> right{};
  std::iota(left.begin(), left.end(), 0);
  std::array<bool, kCodeCount> taken{};
  for (std::uint8_t byte : contents)
    taken[byte] = true;

  Bytes codes(contents.begin(), contents.end());
  for (;;) {
    PairCount pair = MostFrequentPair(codes);
    auto freeCode = std::find(taken.begin(), taken.end(), false);
    // Stops once the best pair is too rare or all 256 values are in use; a pair may hold earlier
    // codes, so expansions nest.
    if (pair.count < kLeastUsefulCount || freeCode == taken.end())
      break;
    auto code = static_cast<std::uint8_t>(freeCode - taken.begin());
    codes = ReplacePair(codes, pair.left, pair.right, code);
    left[code] = static_cast<std::uint8_t>(pair.left);
    right[code] = static_cast<std::uint8_t>(pair.right);
    taken[code] = true;
  }

  Bytes block = EncodePairTable(left, right);
  Append32(block, static_cast<std::uint32_t>(codes.size()));
  block.insert(block.end(), codes.begin(), codes.end());
  return block;
}

} // namespace

Bytes EncodePairTable(std::span<const std::uint8_t, 256> left,
                      std::span<const std::uint8_t, 256> right) {
  auto isLiteral = [&](int code) { return left[code] == code; };
  auto putCode = [&](Bytes &table, int code) {
    table.push_back(left[code]);
    if (!isLiteral(code))
      table.push_back(right[code]);
  };
  Bytes table;
  int code = 0;
  // Bytes 0 to 127 announce a run of 1 to 128 pair codes; bytes 128 to 255 skip 1 to 128 literals.
  // With all 256 codes literal the table is 255, 128, 254: skip 128 literals, write literal 128 as
  // one byte, then skip the last 127.
  while (code < kCodeCount) {
    int skip = 0;
    while (skip < 128 && code + skip < kCodeCount && isLiteral(code + skip))
      ++skip;
    if (skip > 0) {
      // A count above 127 skips literals and then gives one code, unless the table is done.
      table.push_back(static_cast<std::uint8_t>(127 + skip));
      code += skip;
      if (code < kCodeCount)
        putCode(table, code++);
      continue;
    }
    int run = 0;
    while (run < 128 && code + run < kCodeCount && !isLiteral(code + run))
      ++run;
    table.push_back(static_cast<std::uint8_t>(run - 1));
    for (int i = 0; i < run; ++i)
      putCode(table, code++);
  }
  return table;
}

Bytes PackBytePairs(std::span<const std::uint8_t> contents, std::size_t blockSize) {
  Bytes packed;
  for (std::size_t start = 0; start < contents.size(); start += blockSize) {
    Bytes block = PackBlock(contents.subspan(start, std::min(blockSize, contents.size() - start)));
    packed.insert(packed.end(), block.begin(), block.end());
  }
  return packed;
}

Bytes LayOutArchive(std::uint32_t packFlag, const std::vector<RawEntry> &entries) {
  // Zero filling leaves the unused header bytes and each id's terminating NUL and padding as
  // zeros; "VLA0" is copied without its own NUL.
  Bytes archive(kHeaderSize + entries.size() * kDirectoryEntrySize, 0);
  Put32(archive, 0, packFlag);
  std::copy_n("VLA0", 4, archive.begin() + 4);
  Put32(archive, 8, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry &entry = entries[i];
    std::size_t at = kHeaderSize + i * kDirectoryEntrySize;
    // Each data offset is the archive's size before that entry's data is appended, so data follow
    // the directory in entry order; 12 bytes of offset and sizes plus the 256-byte id make
    // kDirectoryEntrySize.
    Put32(archive, at, static_cast<std::uint32_t>(archive.size()));
    Put32(archive, at + 4, static_cast<std::uint32_t>(entry.stored.size()));
    Put32(archive, at + 8, entry.unpackedSize);
    std::copy_n(entry.id.begin(), std::min(entry.id.size(), kIdSize - 1),
                archive.begin() + at + 12);
    archive.insert(archive.end(), entry.stored.begin(), entry.stored.end());
  }
  return archive;
}

Bytes WriteArchive(const std::vector<Entry> &entries, bool packed) {
  std::vector<RawEntry> raw;
  for (const Entry &entry : entries)
    raw.push_back({entry.id, packed ? PackBytePairs(entry.contents) : entry.contents,
                   static_cast<std::uint32_t>(entry.contents.size())});
  return LayOutArchive(packed ? kPackedFlag : 0, raw);
}

} // namespace vla_writer
