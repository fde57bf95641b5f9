/*
 * Loads one named entry from a VLA archive held in a stream. VLALoadEntry checks the header, reads
 * the directory, finds the entry by case-insensitive ID and copies its stored bytes into memory.
 * When the pack flag marks the archive as packed, ExpandBPE takes over: ReadBlocks splits the
 * bytes into blocks, each a pair table plus codes; TExpansionMeasure sizes every block and rejects
 * cycles; and ExpandBlock writes the output only once the sum equals the entry's unpacked size.
 * Malformed lengths, offsets and tables raise EVLAError with the damaged-data message.
 */
#include "archive/vla_archive.h"

#include "platform/win32/char_case.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t kHeaderSize = 256;
// Three 32-bit fields (offset, packed size, unpacked size) and then the 256-byte ID: 12 + 256 =
// 268.
constexpr std::int64_t kDirectoryEntrySize = 268;
constexpr std::size_t kIdOffset = 12;
constexpr std::size_t kIdSize = 256;
constexpr std::uint32_t kPackedArchive = 1;
constexpr int kCodeCount = 256;
constexpr int kStackSize = 256;
// Far above any size an entry may have; expansion lengths saturate here instead of overflowing.
constexpr std::uint64_t kLengthCeiling = std::uint64_t{1} << 40;

// The messages are built from UTF-8 text and converted to code page 932 for AnsiString.
AnsiString ForeignFileMessage() {
  return win32::Utf8ToCp932("Velloran Archiveの扱えるデータではありません");
}

AnsiString DamagedMessage() { return win32::Utf8ToCp932("Velloran Archiveのデータが壊れています"); }

AnsiString NotFoundMessage(const AnsiString &id) {
  return win32::Utf8ToCp932("アーカイブ内には指定されたID '") + id +
         win32::Utf8ToCp932("' を持つデータが見つかりません");
}

std::uint32_t LittleEndian32(const std::uint8_t *bytes) {
  // Byte 3 is widened before its shift because a uint8_t promotes to int, and 0x80 << 24 does not
  // fit a positive int. For example, bytes 01 00 00 80 give 0x80000001.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads exactly `count` bytes; a source that ends early is a damaged archive.
void ReadAll(TStream &source, void *buffer, std::int64_t count) {
  if (count > 0 && source.Read(buffer, count) != count)
    throw EVLAError(DamagedMessage());
}

// Takes the text by value and lower-cases the copy in place, so the caller's string is unchanged.
AnsiString LowerCased(AnsiString text) {
  CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

struct TVLADirEntry {
  std::uint32_t DataOffset;
  std::uint32_t PackedSize;
  std::uint32_t UnpackedSize;
  AnsiString ID;
};

// The ID runs up to its first NUL within its 256 bytes. An ID with no NUL there is damaged, so
// decoding never reads past the entry.
TVLADirEntry DecodeDirEntry(const std::uint8_t *bytes) {
  const std::uint8_t *id = bytes + kIdOffset;
  const void *end = std::memchr(id, 0, kIdSize);
  if (!end)
    throw EVLAError(DamagedMessage());
  return {
      LittleEndian32(bytes), LittleEndian32(bytes + 4), LittleEndian32(bytes + 8),
      AnsiString(reinterpret_cast<const char *>(id), static_cast<const std::uint8_t *>(end) - id)};
}

// The first entry, in directory order, whose lower-cased ID equals the lower-cased `id`.
std::optional<TVLADirEntry> FindDirEntry(const std::vector<std::uint8_t> &directory,
                                         const AnsiString &id) {
  AnsiString wanted = LowerCased(id);
  // The directory's size is EntryCount × 268, so each step has a whole entry to decode. A damaged
  // ID before the match throws, even if a later entry would match.
  for (std::size_t at = 0; at < directory.size(); at += kDirectoryEntrySize) {
    TVLADirEntry entry = DecodeDirEntry(&directory[at]);
    if (LowerCased(entry.ID) == wanted)
      return entry;
  }
  return std::nullopt;
}

// One block of packed data: its pair table and where its packed bytes lie.
struct TBPEBlock {
  std::array<std::uint8_t, kCodeCount> Left;
  std::array<std::uint8_t, kCodeCount> Right;
  // These index into the packed vector that ReadBlocks read; Skip has already checked that the
  // range lies inside it.
  std::size_t DataStart;
  std::size_t DataSize;
};

// Reads the packed bytes front to back and never moves past their end; any read that would do so
// raises the damaged message. It keeps a reference, so the vector must outlive it.
class TPackedReader {
public:
  explicit TPackedReader(const std::vector<std::uint8_t> &bytes) : bytes_(bytes) {}
  bool AtEnd() const { return position_ >= bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::uint8_t Next() {
    if (AtEnd())
      throw EVLAError(DamagedMessage());
    return bytes_[position_++];
  }
  std::uint32_t Next32() {
    if (bytes_.size() - position_ < 4)
      throw EVLAError(DamagedMessage());
    position_ += 4;
    return LittleEndian32(&bytes_[position_ - 4]);
  }
  void Skip(std::size_t count) {
    if (bytes_.size() - position_ < count)
      throw EVLAError(DamagedMessage());
    position_ += count;
  }

private:
  const std::vector<std::uint8_t> &bytes_;
  std::size_t position_ = 0;
};

// Reads the runs of one pair table. A run that passes code 256 without ending on it exactly is
// damaged data.
void ReadPairTable(TPackedReader &reader, TBPEBlock &block) {
  // Every code starts as a literal (Left equals the code, Right is unused); only the codes the
  // runs name become pairs.
  std::iota(block.Left.begin(), block.Left.end(), 0);
  block.Right.fill(0);
  int count = reader.Next();
  int code = 0;
  for (;;) {
    // A count above 127 skips count − 127 codes, leaving them literal, and then describes exactly
    // one code. As a first byte, 130 skips codes 0 to 2 and reads the pair for code 3.
    if (count > 127) {
      code += count - 127;
      count = 0;
    }
    if (code == kCodeCount)
      return;
    for (int run = 0; run <= count; ++run, ++code) {
      if (code >= kCodeCount)
        throw EVLAError(DamagedMessage());
      block.Left[code] = reader.Next();
      // A left byte equal to the code itself marks a literal and has no right byte, so no pair can
      // have itself as its left half.
      if (block.Left[code] != code)
        block.Right[code] = reader.Next();
    }
    if (code == kCodeCount)
      return;
    count = reader.Next();
  }
}

std::vector<TBPEBlock> ReadBlocks(const std::vector<std::uint8_t> &packed) {
  std::vector<TBPEBlock> blocks;
  TPackedReader reader(packed);
  // Blocks repeat until the bytes run out, each being a pair table, a 32-bit count and that many
  // code bytes. Empty input yields no blocks.
  while (!reader.AtEnd()) {
    TBPEBlock &block = blocks.emplace_back();
    ReadPairTable(reader, block);
    block.DataSize = reader.Next32();
    block.DataStart = reader.Position();
    reader.Skip(block.DataSize);
  }
  return blocks;
}

// How long each code of a block expands, worked out before anything is written, so that cycles
// and a wrong total are caught while no output exists yet. Without a cycle a chain of pairs is
// at most 255 codes long (one code at least is a literal), which needs at most 256 places of the
// expansion stack, so the stack cannot overflow.
class TExpansionMeasure {
public:
  explicit TExpansionMeasure(const TBPEBlock &block) : block_(block) {}

  std::uint64_t LengthOf(std::uint8_t code) {
    Resolve(code);
    return length_[code];
  }

private:
  enum TState : std::uint8_t { Unvisited, InProgress, Done };

  void Resolve(std::uint8_t code) {
    if (state_[code] == Done)
      return;
    // Reaching a code already on the current path means it contains itself through a chain and
    // could never finish expanding. Because the codes on the path are distinct, recursion is at
    // most 256 deep.
    if (state_[code] == InProgress)
      throw EVLAError(DamagedMessage());
    std::uint8_t left = block_.Left[code];
    if (left == code) {
      length_[code] = 1;
      state_[code] = Done;
      return;
    }
    std::uint8_t right = block_.Right[code];
    state_[code] = InProgress;
    Resolve(left);
    Resolve(right);
    // For example, code 200 = (65, 66), both literal, has length 2, and code 201 = (200, 200) has
    // length 4.
    length_[code] = std::min(length_[left] + length_[right], kLengthCeiling);
    state_[code] = Done;
  }

  const TBPEBlock &block_;
  std::array<TState, kCodeCount> state_{};
  std::array<std::uint64_t, kCodeCount> length_{};
};

std::uint64_t ExpandedLength(const TBPEBlock &block, const std::vector<std::uint8_t> &packed) {
  TExpansionMeasure measure(block);
  std::uint64_t total = 0;
  for (std::size_t at = 0; at < block.DataSize; ++at)
    total = std::min(total + measure.LengthOf(packed[block.DataStart + at]), kLengthCeiling);
  return total;
}

std::uint8_t *ExpandBlock(const TBPEBlock &block, const std::uint8_t *codes, std::uint8_t *output) {
  std::array<std::uint8_t, kStackSize> stack;
  int depth = 0;
  std::size_t left = block.DataSize;
  for (;;) {
    std::uint8_t code;
    if (depth > 0) {
      code = stack[--depth];
    } else {
      if (left == 0)
        return output;
      --left;
      code = *codes++;
    }
    if (block.Left[code] == code) {
      *output++ = code;
    } else {
      // Right goes below Left so that the left half pops and is written first. The writes fit the
      // output because ExpandBPE has checked that all blocks together have no cycles and expand to
      // exactly its size.
      stack[depth] = block.Right[code];
      stack[depth + 1] = block.Left[code];
      depth += 2;
    }
  }
}

} // namespace

bool IsVLAHeader(const TVLAHeader &header) {
  return header[4] == 'V' && header[5] == 'L' && header[6] == 'A' && header[7] == '0';
}

std::unique_ptr<TMemoryStream> ExpandBPE(TStream &source, std::int32_t outputSize) {
  // Everything from the current position to the end is packed data; a position past the end gives
  // zero bytes.
  std::int64_t remaining = std::max<std::int64_t>(0, source.GetSize() - source.GetPosition());
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(remaining));
  ReadAll(source, packed.data(), remaining);
  std::vector<TBPEBlock> blocks = ReadBlocks(packed);
  std::uint64_t total = 0;
  for (const TBPEBlock &block : blocks)
    total = std::min(total + ExpandedLength(block, packed), kLengthCeiling);
  // A negative size is rejected before the cast. The totals are capped at 2^40, so they cannot
  // wrap around and match a small size by accident.
  if (outputSize < 0 || total != static_cast<std::uint64_t>(outputSize))
    throw EVLAError(DamagedMessage());

  auto output = std::make_unique<TMemoryStream>();
  // Allocation comes only after the sizes agree, so damaged data never gets an output buffer.
  output->SetSize(outputSize);
  auto *written = static_cast<std::uint8_t *>(output->Memory());
  for (const TBPEBlock &block : blocks)
    written = ExpandBlock(block, packed.data() + block.DataStart, written);
  output->SetPosition(0);
  return output;
}

std::unique_ptr<TMemoryStream> VLALoadEntry(TStream &source, const AnsiString &id) {
  const std::int64_t fileSize = source.GetSize();
  const std::int64_t start = source.GetPosition();
  TVLAHeader header{};
  std::int64_t headerRead = source.Read(header.data(), kHeaderSize);
  // Fewer than 8 bytes, or no VLA0 mark, means another kind of file; a file with the mark but a
  // short header is a damaged archive.
  if (headerRead < 8 || !IsVLAHeader(header))
    throw EVLAError(ForeignFileMessage());
  if (headerRead != kHeaderSize)
    throw EVLAError(DamagedMessage());

  const std::uint32_t packFlag = LittleEndian32(&header[0]);
  // Read as signed, a count with its top bit set is negative and rejected. The directory must also
  // fit between the header and the end of the stream.
  const auto entryCount = static_cast<std::int32_t>(LittleEndian32(&header[8]));
  const std::int64_t directorySize = std::int64_t{entryCount} * kDirectoryEntrySize;
  if (entryCount < 0 || directorySize > fileSize - start - kHeaderSize)
    throw EVLAError(DamagedMessage());
  std::vector<std::uint8_t> directory(static_cast<std::size_t>(directorySize));
  ReadAll(source, directory.data(), directorySize);
  source.SetPosition(0);

  std::optional<TVLADirEntry> found = FindDirEntry(directory, id);
  // An entry whose data would start at offset 0 cannot be told from none at all.
  if (!found || found->DataOffset == 0)
    throw EVLAError(NotFoundMessage(id));
  const TVLADirEntry &entry = *found;

  // Only a pack flag of exactly 1 marks packed data; any other value is read as stored bytes.
  const bool packed = packFlag == kPackedArchive;
  const std::int64_t storedSize = packed ? entry.PackedSize : entry.UnpackedSize;
  // Both sizes are 32-bit, so their 64-bit sum cannot overflow. With a 1000-byte file, offset 900
  // and size 200 end at 1100, and the entry is rejected.
  if (std::int64_t{entry.DataOffset} + storedSize > fileSize)
    throw EVLAError(DamagedMessage());
  source.SetPosition(entry.DataOffset);

  auto stored = std::make_unique<TMemoryStream>();
  stored->SetSize(storedSize);
  ReadAll(source, stored->Memory(), storedSize);
  stored->SetPosition(0);
  if (!packed)
    return stored;
  // The size must fit ExpandBPE's signed parameter; without this check a size above 2^31 − 1 would
  // turn negative.
  if (entry.UnpackedSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    throw EVLAError(DamagedMessage());
  return ExpandBPE(*stored, static_cast<std::int32_t>(entry.UnpackedSize));
}

std::unique_ptr<TMemoryStream> VLALoadFileEntry(const AnsiString &fileName, const AnsiString &id) {
  TFileStream file(fileName, fmOpenRead);
  return VLALoadEntry(file, id);
}
