/*
 * Stores and checks the password file in one of two byte forms, told apart by file size alone. One
 * is an 80-byte digest form with Argon2id parameters, a salt and a digest; the other is a 408-byte
 * record of 100 shifted codes, a length and a shift. Saving writes only the digest form, with a
 * fresh random salt. Loading decodes either form into a TStoredPassWord whose Kind is set only
 * when every check passes. PassWordMatches checks typed text against either kind; for digests it
 * caches the last text and its result in the stored value.
 */
#include "settings/pass_word_record.h"

#include "platform/vcl/classes.h"
#include "settings/user_data_files.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The digest form, version 1, all integers little-endian:
//   0  "SLPD"            magic
//   4  uint32 Version    1
//   8  int32  PassLength 1..100
//  12  uint32 Algorithm  2 (Argon2id v1.3)
//  16  uint64 OpsLimit   Argon2 passes
//  24  uint64 MemLimit   Argon2 memory in bytes
//  32  16 bytes          salt
//  48  32 bytes          digest
//  80                    end (never 408 bytes)
constexpr char DigestMagic[4] = {'S', 'L', 'P', 'D'};
constexpr std::uint32_t DigestVersion = 1;
constexpr std::uint32_t DigestAlgorithm = 2;
constexpr std::size_t DigestFileBytes = 80;
// The 408-byte form is read field by field in DecodeRecord408: codes at 0..399, length at 400 and
// shift at 404. Only its size is taken from TPassWordRecord.
constexpr std::size_t Record408Bytes = sizeof(TPassWordRecord);
static_assert(DigestAlgorithm == crypto_pwhash_ALG_ARGON2ID13);
static_assert(PassSaltBytes == crypto_pwhash_SALTBYTES);
// The two sizes must differ because LoadPassWordRecord chooses the decoder by file size alone.
static_assert(DigestFileBytes != Record408Bytes);

// Treats the last byte as most significant: bytes 01 02 00 00 with count 4 give 0x201 = 513.
std::uint64_t GetLittleEndian(const std::uint8_t *bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

// Appends the low count bytes, least significant first, the inverse of GetLittleEndian.
void PutLittleEndian(std::vector<std::uint8_t> &bytes, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reinterprets the four bytes as signed, so FF FF FF FF gives −1, which fails every range check
// that follows.
std::int32_t GetInt32(const std::uint8_t *bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLittleEndian(bytes, 4)));
}

// sodium_init runs once, on the first call; later calls return its stored outcome.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool ComputeDigest(const AnsiString &text, const TStoredPassWord &stored,
                   std::array<std::uint8_t, PassDigestBytes> &digest) {
  // Hashes with the stored salt and limits, so a check reproduces the digest only with the same
  // values the save used. Returns false when crypto_pwhash fails.
  SodiumReady();
  return crypto_pwhash(digest.data(), digest.size(), text.data(), text.size(), stored.Salt.data(),
                       stored.OpsLimit, static_cast<std::size_t>(stored.MemLimit),
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Each cost must lie between libsodium's Argon2id minimum and this module's own cap, so a file
// cannot demand unbounded work or memory.
bool ParametersWithinLimits(std::uint64_t opsLimit, std::uint64_t memLimit) {
  return opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && opsLimit <= MaxPassOpsLimit &&
         memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && memLimit <= MaxPassMemLimit;
}

// The default-constructed value comes back unless magic, version, length 1..100, algorithm and
// both limits all pass.
TStoredPassWord DecodeDigestForm(const std::uint8_t *bytes) {
  TStoredPassWord stored;
  std::int32_t passLength = GetInt32(bytes + 8);
  std::uint64_t opsLimit = GetLittleEndian(bytes + 16, 8);
  std::uint64_t memLimit = GetLittleEndian(bytes + 24, 8);
  bool fits = std::memcmp(bytes, DigestMagic, 4) == 0 &&
              GetLittleEndian(bytes + 4, 4) == DigestVersion && passLength >= 1 &&
              passLength <= MaxPassLength && GetLittleEndian(bytes + 12, 4) == DigestAlgorithm &&
              ParametersWithinLimits(opsLimit, memLimit);
  if (!fits)
    return stored;
  stored.Kind = pkDigest;
  stored.PassLength = passLength;
  stored.OpsLimit = opsLimit;
  stored.MemLimit = memLimit;
  std::copy_n(bytes + 32, PassSaltBytes, stored.Salt.begin());
  std::copy_n(bytes + 48, PassDigestBytes, stored.Digest.begin());
  return stored;
}

// A genuine record holds printable characters, a shift of 0..99 and the same code in every
// padding slot; that code, less the shift, is the addend it was made with. Anything else, or a
// length beyond the 100 codes, is no password.
TStoredPassWord DecodeRecord408(const std::uint8_t *bytes) {
  TPassWordRecord record;
  for (int i = 0; i < MaxPassLength; ++i)
    record.PassCodes[i] = GetInt32(bytes + 4 * i);
  record.PassLength = GetInt32(bytes + 400);
  record.PassShift = GetInt32(bytes + 404);

  TStoredPassWord stored;
  if (record.PassLength < 1 || record.PassLength > MaxPassLength || record.PassShift < 0 ||
      record.PassShift > 99)
    return stored;
  // Padding starts just past the password's codes. At length 100 no slot remains, so the addend
  // falls back to PassAddend. For length 3 and shift 7, slots 3..99 must all hold one code c; the
  // addend is c − 7, and each code decodes as code − 7 − addend.
  const std::int32_t *padding = record.PassCodes + record.PassLength;
  const std::int32_t *end = record.PassCodes + MaxPassLength;
  // The earlier dialog added in 32 bits, so differences are taken modulo 2^32 as well.
  std::uint32_t addend = padding == end ? static_cast<std::uint32_t>(PassAddend)
                                        : static_cast<std::uint32_t>(*padding) -
                                              static_cast<std::uint32_t>(record.PassShift);
  if (std::any_of(padding, end, [&](std::int32_t code) { return code != *padding; }))
    return stored;
  AnsiString text;
  for (const std::int32_t *code = record.PassCodes; code != padding; ++code) {
    auto character = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(*code) - static_cast<std::uint32_t>(record.PassShift) - addend);
    // A value outside 1..255 does not fit a byte, so the whole record is rejected and the partly
    // built text is dropped.
    if (character < 1 || character > 255)
      return stored;
    text.push_back(static_cast<char>(character));
  }
  stored.Kind = pkRecord408;
  stored.PassLength = record.PassLength;
  stored.PassText = std::move(text);
  return stored;
}

std::vector<std::uint8_t> EncodeDigestForm(const TStoredPassWord &stored) {
  std::vector<std::uint8_t> bytes(DigestMagic, DigestMagic + 4);
  PutLittleEndian(bytes, DigestVersion, 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(stored.PassLength), 4);
  PutLittleEndian(bytes, DigestAlgorithm, 4);
  PutLittleEndian(bytes, stored.OpsLimit, 8);
  PutLittleEndian(bytes, stored.MemLimit, 8);
  bytes.insert(bytes.end(), stored.Salt.begin(), stored.Salt.end());
  bytes.insert(bytes.end(), stored.Digest.begin(), stored.Digest.end());
  return bytes;
}

} // namespace

// Allows 1 to 100 characters, all printable ASCII from 33 to 126, which excludes space; '*' is
// excluded too.
bool IsValidPassWord(const AnsiString &text) {
  return !text.empty() && text.size() <= MaxPassLength &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 33 && c <= 126 && c != '*'; });
}

TStoredPassWord LoadPassWordRecord(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  std::int64_t size = file.GetSize();
  // Any size but the two known ones, or a short read, yields the default value rather than an
  // error.
  if (size != static_cast<std::int64_t>(Record408Bytes) &&
      size != static_cast<std::int64_t>(DigestFileBytes))
    return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file.Read(bytes.data(), size) != size)
    return {};
  return size == static_cast<std::int64_t>(Record408Bytes) ? DecodeRecord408(bytes.data())
                                                           : DecodeDigestForm(bytes.data());
}

void SavePassWordRecord(const AnsiString &passWord) {
  // Validation comes first, so an invalid password creates neither the folder nor a file.
  if (!IsValidPassWord(passWord))
    throw EConvertError(win32::Utf8ToCp932("パスワードに使えない文字が含まれています"));
  if (!SodiumReady())
    throw Exception(win32::Utf8ToCp932("乱数を初期化できません"));
  AnsiString folder = DataFolder();
  if (!DirectoryExists(folder))
    ForceDirectories(folder);
  TStoredPassWord stored;
  stored.Kind = pkDigest;
  stored.PassLength = static_cast<std::int32_t>(passWord.size());
  stored.OpsLimit = PassOpsLimit;
  stored.MemLimit = PassMemLimit;
  // A fresh salt for each save means two saves of the same password write different digests.
  randombytes_buf(stored.Salt.data(), stored.Salt.size());
  if (!ComputeDigest(passWord, stored, stored.Digest))
    throw EOutOfMemory(win32::Utf8ToCp932("メモリが不足しています"));

  std::vector<std::uint8_t> bytes = EncodeDigestForm(stored);
  // The whole 80-byte form is written in one call with owner-only access.
  vcl::WriteFileWhole(folder + PathDelim + PassWordFileName,
                      std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                      vcl::FileAccess::OwnerOnly);
}

bool PassWordMatches(TStoredPassWord &stored, const AnsiString &typed) {
  // A length mismatch rejects at once, before any hashing. For the 408-byte kind the lengths are
  // then equal, so comparing typed.size() bytes covers all of PassText.
  if (stored.Kind == pkNone || typed.size() != static_cast<std::size_t>(stored.PassLength))
    return false;
  if (stored.Kind == pkRecord408)
    return sodium_memcmp(typed.data(), stored.PassText.data(), typed.size()) == 0;
  // Retyping the same text returns the cached result without running Argon2 again, which is why
  // stored is taken by non-const reference.
  if (typed == stored.LastTyped)
    return stored.LastMatched;
  std::array<std::uint8_t, PassDigestBytes> digest{};
  // A hash failure counts as no match and leaves the cache unchanged, so the next try hashes
  // again.
  if (!ComputeDigest(typed, stored, digest))
    return false;
  stored.LastTyped = typed;
  stored.LastMatched = sodium_memcmp(digest.data(), stored.Digest.data(), digest.size()) == 0;
  return stored.LastMatched;
}
