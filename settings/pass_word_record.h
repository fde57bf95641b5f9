// The exit password in record.dat: its length and a salted Argon2id digest (the form that is
// written), or the earlier 408-byte scrambled layout (still read). The saver compares typed text
// with it between frames, so a comparison costs at most one digest and usually none.
#pragma once

#include "platform/vcl/sysutils.h"

#include <array>
#include <cstdint>

// The earlier layout: 102 little-endian 32-bit integers, no header. Code i is the password's
// character i plus PassShift plus PassAddend; the codes from PassLength on hold 0 plus the same.
struct TPassWordRecord {
  std::int32_t PassCodes[100];
  std::int32_t PassLength;
  std::int32_t PassShift;
};
static_assert(sizeof(TPassWordRecord) == 408);

// The scrambling constant of that layout. Files whose padding codes show another one are still
// decoded by the addend they show (see LoadPassWordRecord); this one serves a password of 100
// characters, which has no padding.
constexpr std::int32_t PassAddend = 1000;

constexpr int MaxPassLength = 100;
constexpr std::size_t PassSaltBytes = 16;
constexpr std::size_t PassDigestBytes = 32;

// The digest's cost, chosen so that one digest takes about half of a 25 ms frame on one core.
constexpr std::uint64_t PassOpsLimit = 3;
constexpr std::uint64_t PassMemLimit = 12 * 1024 * 1024;
// A file asking for more than this reads as no password, so that it cannot stall the saver.
constexpr std::uint64_t MaxPassOpsLimit = 6;
constexpr std::uint64_t MaxPassMemLimit = 32 * 1024 * 1024;

enum TPassWordKind { pkNone, pkDigest, pkRecord408 };

struct TStoredPassWord {
  TPassWordKind Kind = pkNone;
  std::int32_t PassLength = 0; // 0 when the file holds no usable password
  // The digest form.
  std::uint64_t OpsLimit = 0;
  std::uint64_t MemLimit = 0;
  std::array<std::uint8_t, PassSaltBytes> Salt{};
  std::array<std::uint8_t, PassDigestBytes> Digest{};
  // The 408-byte layout, decoded.
  AnsiString PassText;
  // The last typed text that needed a digest, and whether it matched.
  AnsiString LastTyped;
  bool LastMatched = false;
};

// A text the dialog may register: 1 to 100 bytes, each of code 33 to 126 other than "*".
bool IsValidPassWord(const AnsiString &text);

// Reads record.dat in either form; a file that holds no usable password (too short, damaged,
// unknown version, parameters beyond the limits) gives pkNone with PassLength 0. Raises
// EFOpenError when the file cannot be opened.
TStoredPassWord LoadPassWordRecord(const AnsiString &fileName);

// Writes DataFolder + "/record.dat" in the digest form with a new random salt, readable by its
// owner only, whole or not at all; creates DataFolder when missing. Raises EConvertError for a
// text IsValidPassWord refuses and EFCreateError when the file cannot be written.
void SavePassWordRecord(const AnsiString &passWord);

// Does the typed text equal the stored password? A text of another length is answered at once,
// and the last text that needed a digest is remembered, so asking again computes nothing.
bool PassWordMatches(TStoredPassWord &stored, const AnsiString &typed);
