/*
 * Tests the archive reader against archives laid out by the writer tool. Entries are found by ID
 * without regard to letter case, and stored or byte-pair-packed contents come back unchanged. The
 * expander's pair tables are read run by run, and every malformed input ends in one of three
 * EVLAError messages. Helpers build byte buffers, wrap them in memory streams, load one entry and
 * then compare its bytes or catch its message. The hostile cases are good archives with single
 * fields overwritten by Put32.
 */
#include "archive/vla_archive.h"

#include "tests/support/files.h"
#include "tests/support/memory_stream.h"
#include "tools/vla_writer/vla_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

namespace {

using vla_writer::Bytes;

// IDs and expected messages are converted to code page 932, because those are the bytes the reader
// compares and the messages it raises.
AnsiString Sjis(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// Bytes like a small BMP on white: long runs with a few values scattered in them.
Bytes Picture(std::size_t size, unsigned seed = 1) {
  // The fixed seed makes each picture reproducible, so a test can build the same bytes twice and
  // compare them, as the file test does with Picture(900).
  std::mt19937 random(seed);
  Bytes picture(size, 0xFF);
  // Steps of 1 to 9 bytes scatter values 0 to 5 through runs of 0xFF, giving pair packing repeats
  // to replace.
  for (std::size_t i = 0; i < size; i += 1 + random() % 9)
    picture[i] = static_cast<std::uint8_t>(random() % 6);
  return picture;
}

Bytes Noise(std::size_t size) {
  // The fixed seed gives fixed random bytes with few repeated pairs, so packing has little to
  // gain.
  std::mt19937 random(7);
  Bytes noise(size);
  for (std::uint8_t &byte : noise)
    byte = static_cast<std::uint8_t>(random());
  return noise;
}

// This copies the whole stream from its start, whatever its position.
Bytes Contents(TMemoryStream &stream) {
  const auto *begin = static_cast<const std::uint8_t *>(stream.Memory());
  return Bytes(begin, begin + stream.GetSize());
}

// The source stream dies when this returns, yet callers read the returned entry afterwards, so the
// entry must not depend on it.
std::unique_ptr<TMemoryStream> Load(const Bytes &archive, const AnsiString &id) {
  TMemoryStream source = support::StreamOf(archive);
  return VLALoadEntry(source, id);
}

// Only EVLAError is caught; any other exception propagates and fails the test. A load that raises
// nothing yields a marker string that EXPECT_EQ then shows.
std::string MessageOfLoad(const Bytes &archive, const AnsiString &id) {
  try {
    Load(archive, id);
  } catch (const EVLAError &error) {
    return error.Message;
  }
  return "(no EVLAError)";
}

// One message is for input that is not an archive at all, the other for an archive whose structure
// is broken.
const AnsiString kForeign = Sjis("Velloran Archiveの扱えるデータではありません");
const AnsiString kDamaged = Sjis("Velloran Archiveのデータが壊れています");

// The message quotes the ID as the caller spelled it, not as the directory stores it.
AnsiString NotFound(const AnsiString &id) {
  return Sjis("アーカイブ内には指定されたID '") + id + Sjis("' を持つデータが見つかりません");
}

// Writes value little-endian at byte offset at, overwriting the four bytes there.
void Put32(Bytes &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const Bytes &bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Per these tests, a directory entry holds its data offset at +0, its unpacked size at +8 and a
// 256-byte NUL-terminated ID from +12. The header holds the entry count at byte 8.
constexpr std::size_t kFirstEntry = vla_writer::kHeaderSize;

TEST(VLAArchive, LoadsStoredAndPackedEntriesWhateverTheCase) {
  const Bytes body = Picture(5000);
  const Bytes glow = Noise(700);
  struct Case {
    std::uint32_t packFlag;
    bool packed;
  };
  // Only pack flag 1 means packed; 0, 2 and 0xFFFFFFFF all mean the contents are stored as they
  // are.
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{0xFFFFFFFF, false}}) {
    SCOPED_TRACE(c.packFlag);
    auto stored = [&](const Bytes &contents) {
      return c.packed ? vla_writer::PackBytePairs(contents) : contents;
    };
    Bytes archive = vla_writer::LayOutArchive(
        c.packFlag, {{"Flickett.bmp", stored(body), static_cast<std::uint32_t>(body.size())},
                     {"Hikari1.bmp", stored(glow), static_cast<std::uint32_t>(glow.size())},
                     {"Empty", {}, 0}});
    for (const char *id : {"Flickett.bmp", "FLICKETT.BMP", "flickett.bmp"}) {
      auto entry = Load(archive, id);
      // A loaded entry is positioned at its start, ready to read.
      EXPECT_EQ(entry->GetPosition(), 0);
      EXPECT_EQ(Contents(*entry), body) << id;
    }
    EXPECT_EQ(Contents(*Load(archive, "hikari1.BMP")), glow);
    // A zero-size entry loads as an empty stream, not as a missing one.
    EXPECT_EQ(Load(archive, "empty")->GetSize(), 0);
  }
}

TEST(VLAArchive, PackingShrinksPicturesAndExpandsBackInEveryBlock) {
  // Sizes 0 and 1 give blocks with nothing to pair. At 3000 and above, Picture's runs must pack
  // below half. Block size 512 makes the data cross several blocks, each with its own table.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3000}, std::size_t{20000}}) {
    for (std::size_t blockSize : {std::size_t{512}, vla_writer::kDefaultBlockSize}) {
      const Bytes contents = Picture(size, static_cast<unsigned>(size));
      const Bytes packed = vla_writer::PackBytePairs(contents, blockSize);
      if (size >= 3000) {
        EXPECT_LT(packed.size(), contents.size() / 2) << size;
      }
      TMemoryStream source = support::StreamOf(packed);
      // ExpandBPE is given the exact unpacked size.
      auto expanded = ExpandBPE(source, static_cast<std::int32_t>(size));
      EXPECT_EQ(Contents(*expanded), contents) << size << " in blocks of " << blockSize;
      EXPECT_EQ(expanded->GetPosition(), 0);
    }
  }
}

// As these cases show, a table is read as count bytes. A count c above 127 skips c - 127 codes and
// then gives the next code, unless the skips have reached 256. A count of 127 or less gives the
// next c + 1 codes. A given code is one byte equal to itself for a literal, or its left and right
// bytes for a pair. Example: 255 skips 0-127, 128 is a literal, 198 skips 71 codes (129-199),
// 'A','B' gives 200, and 182 skips 55 codes (201-255).
TEST(VLAArchive, CodesAndReadsPairTablesRunByRun) {
  std::array<std::uint8_t, 256> left;
  std::array<std::uint8_t, 256> right{};
  std::iota(left.begin(), left.end(), 0);
  left[200] = 'A';
  right[200] = 'B';
  // Skip 0-127, give 128 as a literal, skip 129-199, give the pair 200, skip to the end.
  const Bytes table = {255, 128, 198, 'A', 'B', 182};
  EXPECT_EQ(vla_writer::EncodePairTable(left, right), table);

  struct Case {
    const char *name;
    Bytes packed;
    std::string expanded;
  };
  // After its table, each block has a four-byte little-endian count of packed bytes, then those
  // bytes, each expanded through the pairs. In the first case, 3 bytes 200, 200, 'C' expand to
  // ABABC.
  const Case cases[] = {
      {"the worked table", {255, 128, 198, 'A', 'B', 182, 3, 0, 0, 0, 200, 200, 'C'}, "ABABC"},
      // 128 as a literal after the skip, then one explicit run of 127 codes ending on 256:
      // 129-254 given as literals and 255 the pair (x, y).
      {"explicit run to the end",
       [] {
         // 255 skips 0-127, 128 is a literal, and count 126 gives a run of 127 codes: 129-255.
         Bytes bytes = {255, 128, 126};
         for (int code = 129; code < 255; ++code)
           bytes.push_back(static_cast<std::uint8_t>(code));
         // The block is two packed bytes: 255 expands to "xy" and 'z' stays itself.
         Bytes rest = {'x', 'y', 2, 0, 0, 0, 255, 'z'};
         bytes.insert(bytes.end(), rest.begin(), rest.end());
         return bytes;
       }(),
       "xyz"},
      // 200 = (a, b), 201 = (A, B), 202 = (200, 201); the second block has a table of its own
      // in which 202 is a literal again.
      {"pairs of pairs in two blocks",
       {255, 128, 198, 'a', 'b', 1,   'A', 'B', 200, 201, 180, 2,  0,
        0,   0,   202, '!', 255, 128, 254, 1,   0,   0,   0,   202},
       "abAB!\xCA"},
  };
  for (const Case &c : cases) {
    TMemoryStream source = support::StreamOf(c.packed);
    // The expected length is passed as the output size, so decoding must use exactly the packed
    // bytes.
    auto expanded = ExpandBPE(source, static_cast<std::int32_t>(c.expanded.size()));
    EXPECT_EQ(Contents(*expanded), Bytes(c.expanded.begin(), c.expanded.end())) << c.name;
  }
}

TEST(VLAArchive, FoldsCaseOfLettersButNeverOfTrailBytes) {
  // IDs are folded per character in code page 932. Fullwidth Latin, Greek and Cyrillic letters
  // match across case, while a trail byte that looks like an ASCII letter is left alone.
  const Bytes archive = vla_writer::LayOutArchive(
      0, {{Sjis("ア.bmp"), {1}, 1}, {Sjis("Ａβж.bmp"), {2}, 1}, {"Mixed_Case.BMP", {3}, 1}});
  EXPECT_EQ(Contents(*Load(archive, Sjis("ア.BMP"))), Bytes{1});
  EXPECT_EQ(Contents(*Load(archive, Sjis("ａΒЖ.bmp"))), Bytes{2});
  EXPECT_EQ(Contents(*Load(archive, "mixed_case.bmp")), Bytes{3});
  // ア is 83 41 and ヂ is 83 61: folding the trail byte alone would make them equal.
  EXPECT_EQ(MessageOfLoad(archive, Sjis("ヂ.bmp")), NotFound(Sjis("ヂ.bmp")));
}

TEST(VLAArchive, ReturnsTheFirstOfEntriesEqualWhenLowerCased) {
  // When two IDs collide once lower-cased, the first in the directory wins.
  const Bytes archive =
      vla_writer::LayOutArchive(0, {{"glow.bmp", {1}, 1}, {"GLOW.BMP", {2}, 1}, {"x", {3}, 1}});
  EXPECT_EQ(Contents(*Load(archive, "Glow.bmp")), Bytes{1});
}

TEST(VLAArchive, ReportsAMissingEntryWithTheCallersId) {
  // The second argument of WriteArchive chooses packed or stored; an archive with no entries still
  // loads and reports not-found.
  const Bytes empty = vla_writer::WriteArchive({}, true);
  EXPECT_EQ(MessageOfLoad(empty, "Flickett.bmp"), NotFound("Flickett.bmp"));
  const Bytes one = vla_writer::WriteArchive({{"body.bmp", {1, 2}}}, false);
  EXPECT_EQ(MessageOfLoad(one, "NoSuch.BMP"), NotFound("NoSuch.BMP"));
  // An entry whose data would start at offset 0 counts as missing.
  Bytes atZero = one;
  // This zeroes the offset field of the first directory entry.
  Put32(atZero, kFirstEntry, 0);
  EXPECT_EQ(MessageOfLoad(atZero, "body.bmp"), NotFound("body.bmp"));
}

TEST(VLAArchive, RefusesForeignFiles) {
  Bytes archive = vla_writer::WriteArchive({{"a", {1}}}, false);
  Bytes foreign = archive;
  // Changing header byte 7 makes the file foreign. A BMP start and an empty buffer are foreign
  // too, not damaged.
  foreign[7] = '1';
  EXPECT_EQ(MessageOfLoad(foreign, "a"), kForeign);
  EXPECT_EQ(MessageOfLoad(Bytes{'B', 'M', 0, 0}, "a"), kForeign);
  EXPECT_EQ(MessageOfLoad(Bytes{}, "a"), kForeign);
}

TEST(VLAArchive, ReadsFromTheStreamsPositionAndLeavesItAfterTheEntry) {
  // Directory read where the stream stands, data offsets counted from the stream's start: an
  // archive behind a prefix whose offsets already include the prefix.
  const Bytes contents = {9, 8, 7};
  Bytes archive = vla_writer::WriteArchive({{"a", contents}, {"b", {6}}}, false);
  const std::size_t prefix = 100;
  for (std::size_t entry = 0; entry < 2; ++entry) {
    std::size_t at = kFirstEntry + entry * vla_writer::kDirectoryEntrySize;
    // Each entry's offset field at +0 is shifted by the prefix, so the offsets count from the
    // file's start.
    Put32(archive, at, Get32(archive, at) + static_cast<std::uint32_t>(prefix));
  }
  Bytes file(prefix, 0);
  file.insert(file.end(), archive.begin(), archive.end());
  TMemoryStream source = support::StreamOf(file);
  source.SetPosition(prefix);
  EXPECT_EQ(Contents(*VLALoadEntry(source, "A")), contents);
  // The position ends just past entry a's data, one byte short of the end, where b's single byte
  // follows.
  EXPECT_EQ(source.GetPosition(), static_cast<std::int64_t>(file.size()) - 1);
}

TEST(VLAArchive, LoadsFromAFileAndClosesItOnEveryPath) {
  const std::filesystem::path path = support::FreshFolder("vla_archive_test") / "sayloom.vla";
  const Bytes archive = vla_writer::WriteArchive({{"Flickett.bmp", Picture(900)}}, true);
  // The temporary ofstream is flushed and closed at the end of this statement, before the loads.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(archive.data()), archive.size());
  EXPECT_EQ(Contents(*VLALoadFileEntry(path.string(), "flickett.BMP")), Picture(900));
  EXPECT_THROW(VLALoadFileEntry(path.string(), "Hikari1.bmp"), EVLAError);
  // Closed again: the file can be replaced at once.
  std::filesystem::remove(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A missing file raises EFOpenError from opening, not EVLAError.
  EXPECT_THROW(VLALoadFileEntry(path.string(), "Flickett.bmp"), EFOpenError);
}

// Every damaged, truncated or hostile archive ends in EVLAError "damaged" and nothing else.
TEST(VLAArchive, RejectsDamagedArchivesWithAClearError) {
  const Bytes contents = Picture(3000);
  const Bytes packed = vla_writer::WriteArchive({{"e", contents}}, true);
  const Bytes stored = vla_writer::WriteArchive({{"e", contents}}, false);
  // This lays out one packed entry whose packed bytes and declared unpacked size are given
  // directly, with no table built by the writer.
  auto packedWith = [](Bytes packedData, std::uint32_t unpackedSize) {
    return vla_writer::LayOutArchive(vla_writer::kPackedFlag,
                                     {{"e", std::move(packedData), unpackedSize}});
  };
  struct Case {
    const char *name;
    Bytes archive;
  };
  const Case cases[] = {
      {"header cut short", Bytes(packed.begin(), packed.begin() + 100)},
      {"negative entry count",
       [&] {
         Bytes b = packed;
         // The entry count at header byte 8 is read as 32-bit signed, so 0x80000000 is negative.
         Put32(b, 8, 0x80000000u);
         return b;
       }()},
      {"more entries than the file holds",
       [&] {
         Bytes b = packed;
         // The directory alone would then need the whole file length, leaving no room for the
         // header.
         Put32(b, 8, static_cast<std::uint32_t>(b.size() / vla_writer::kDirectoryEntrySize));
         return b;
       }()},
      {"entry count far beyond the file",
       [&] {
         Bytes b = packed;
         Put32(b, 8, 0x7FFFFFFF);
         return b;
       }()},
      {"ID without its NUL",
       [&] {
         Bytes b = stored;
         // This fills all 256 ID bytes with 'e', so no NUL ends the ID.
         std::fill_n(b.begin() + kFirstEntry + 12, 256, 'e');
         return b;
       }()},
      {"stored data past the end", Bytes(stored.begin(), stored.end() - 1)},
      {"packed data past the end", Bytes(packed.begin(), packed.end() - 1)},
      {"offset past the end",
       [&] {
         Bytes b = stored;
         // The offset sits 16 bytes short of 2^32.
         Put32(b, kFirstEntry, 0xFFFFFFF0u);
         return b;
       }()},
      {"offset and size past 2^32",
       [&] {
         Bytes b = stored;
         // Size 0xFFFFFFFF added to the offset wraps past 2^32 in 32 bits.
         Put32(b, kFirstEntry + 8, 0xFFFFFFFFu);
         return b;
       }()},
      {"expands short of its size",
       [&] {
         Bytes b = packed;
         // The true size is 3000, so the declared size must match exactly in both directions.
         Put32(b, kFirstEntry + 8, 3001);
         return b;
       }()},
      {"expands past its size",
       [&] {
         Bytes b = packed;
         Put32(b, kFirstEntry + 8, 2999);
         return b;
       }()},
      {"unpacked size above 2^31",
       [&] {
         Bytes b = packed;
         // As a 32-bit signed value, this size is negative.
         Put32(b, kFirstEntry + 8, 0x80000000u);
         return b;
       }()},
      {"table skip passes code 256", packedWith({255, 128, 255, 0, 0, 0, 0}, 0)},
      {"explicit run passes code 256",
       [&] {
         // Count 127 gives 128 codes from 129, which would run to code 256.
         Bytes b = {255, 128, 127};
         for (int code = 129; code < 256; ++code)
           b.push_back(static_cast<std::uint8_t>(code));
         b.insert(b.end(), {0, 0, 0, 0, 0});
         return packedWith(b, 0);
       }()},
      {"table cut short", packedWith({255, 128, 198, 'A'}, 2)},
      {"size field cut short", packedWith({255, 128, 254, 1, 0}, 1)},
      {"block size past the data", packedWith({255, 128, 254, 9, 0, 0, 0, 'x'}, 9)},
      {"pairs in a cycle",
       packedWith({255, 128, 198, 201, 'x', 0, 200, 'y', 181, 1, 0, 0, 0, 200}, 4)},
      {"pair of itself on the right",
       packedWith({255, 128, 198, 'x', 200, 182, 1, 0, 0, 0, 200}, 2)},
      {"doubling chain far past its size",
       [&] {
         // Code k is the pair (k - 1, k - 1) for 129-255: one byte doubled 127 times.
         Bytes b = {255, 128, 126};
         // Code 128 is a literal and each code k from 129 to 255 is (k - 1, k - 1), so code 255
         // alone would expand to 2^127 bytes.
         for (int code = 129; code < 256; ++code)
           b.insert(b.end(),
                    {static_cast<std::uint8_t>(code - 1), static_cast<std::uint8_t>(code - 1)});
         b.insert(b.end(), {1, 0, 0, 0, 255});
         return packedWith(b, 1000);
       }()},
  };
  // The cycle, the self-pair and the doubling chain would expand without end or far past their
  // size, so each must stop at the declared size with the damaged message.
  for (const Case &c : cases)
    EXPECT_EQ(MessageOfLoad(c.archive, "e"), kDamaged) << c.name;
}

TEST(VLAArchive, ExpandRefusesANegativeOutputSize) {
  TMemoryStream source;
  // A negative size is refused even for an empty source.
  EXPECT_THROW(ExpandBPE(source, -1), EVLAError);
}

} // namespace
