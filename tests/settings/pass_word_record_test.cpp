/*
 * Tests the password record store: SavePassWordRecord writes a salted digest file,
 * LoadPassWordRecord parses either that file or the older 408-byte layout into a TStoredPassWord,
 * and PassWordMatches checks typed text against the result. Each test runs in a fresh folder named
 * after the test, with WINDIR pointed inside it so the data folder and the record land there.
 * Damaged or out-of-range files are expected to load as pkNone with zero length. Record408 builds
 * old-layout files byte for byte, so decoding is checked without the dialog that once wrote them.
 */
#include "settings/pass_word_record.h"

#include "platform/vcl/classes.h"
#include "settings/user_data_files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class PassWordRecordTest : public testing::Test {
protected:
  void SetUp() override {
    home_ = support::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    // WINDIR is set before DataFolder is read, which keeps the record under home_; the permission
    // check in the first test looks for it there.
    setenv("WINDIR", (home_ / "Windows").c_str(), 1);
    // fileName_ is fixed once here, so every test in the fixture reads and writes the same record
    // path.
    fileName_ = DataFolder() + "/" + PassWordFileName;
  }
  // Clearing WINDIR keeps the next test from inheriting this test's folder.
  void TearDown() override { unsetenv("WINDIR"); }

  std::string ReadBytes() const {
    TMemoryStream content;
    // The whole file is loaded, and the string built from Memory and GetSize keeps any embedded
    // zero bytes.
    content.LoadFromFile(fileName_);
    return std::string(static_cast<const char *>(content.Memory()),
                       static_cast<std::size_t>(content.GetSize()));
  }

  void WriteBytes(const std::string &bytes) const {
    // fmCreate makes or truncates the file but not its folder, so tests that write before any save
    // create the folder first.
    TFileStream file(fileName_, fmCreate);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

  // A record of the 408-byte layout as the earlier dialog made it, scrambled with `addend`.
  static std::string Record408(const std::string &text, std::int32_t passLength, std::int32_t shift,
                               std::int32_t addend) {
    std::int32_t values[102] = {};
    // Slots past the end of the text are scrambled from a zero character, so a short text still
    // fills all 100 slots.
    for (int i = 0; i < 100; ++i) {
      unsigned char character = i < static_cast<int>(text.size()) ? text[i] : 0;
      // The sum is taken in uint32 so it wraps instead of overflowing: 'A' (65) plus shift 99 plus
      // addend INT32_MAX - 100 is INT32_MAX + 64, which comes back as a negative int32.
      values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(character) +
                                            static_cast<std::uint32_t>(shift) +
                                            static_cast<std::uint32_t>(addend));
    }
    values[100] = passLength;
    values[101] = shift;
    std::string bytes;
    // Each of the 102 values goes out as four little-endian bytes, and 102 × 4 gives the 408
    // bytes.
    for (std::int32_t value : values)
      for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return bytes;
  }

  std::filesystem::path home_;
  AnsiString fileName_;
};

TEST_F(PassWordRecordTest, RegistrationRoundTripsWithoutATraceOfTheText) {
  const AnsiString passWord = "Secret!Word42";
  SavePassWordRecord(passWord);

  std::string bytes = ReadBytes();
  // Only the old layout is 408 bytes long, and a digest record is expected not to share that size.
  EXPECT_NE(bytes.size(), 408u);
  EXPECT_EQ(bytes.find(passWord), std::string::npos);
  EXPECT_EQ(bytes.find("Secret"), std::string::npos);
  // The saved record must be readable and writable by its owner alone.
  EXPECT_EQ(std::filesystem::status(home_ / "Brellwick/SayloomLumivaneSaverData/record.dat")
                .permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Reading back from the path, not from anything kept by the save, checks that the file itself
  // holds the limits and length.
  TStoredPassWord stored = LoadPassWordRecord(fileName_);
  EXPECT_EQ(stored.Kind, pkDigest);
  EXPECT_EQ(stored.PassLength, 13);
  EXPECT_EQ(stored.OpsLimit, PassOpsLimit);
  EXPECT_EQ(stored.MemLimit, PassMemLimit);
  // A case change and a changed last character are both refused before the exact text is accepted.
  EXPECT_FALSE(PassWordMatches(stored, "secret!word42"));
  EXPECT_FALSE(PassWordMatches(stored, "Secret!Word43"));
  EXPECT_TRUE(PassWordMatches(stored, passWord));
}

TEST_F(PassWordRecordTest, EveryRegistrationDrawsANewSalt) {
  SavePassWordRecord("abc");
  TStoredPassWord first = LoadPassWordRecord(fileName_);
  SavePassWordRecord("abc");
  TStoredPassWord second = LoadPassWordRecord(fileName_);
  // The same text gives different digests only because each save draws a different salt; both
  // records still match.
  EXPECT_NE(first.Salt, second.Salt);
  EXPECT_NE(first.Digest, second.Digest);
  EXPECT_TRUE(PassWordMatches(first, "abc"));
  EXPECT_TRUE(PassWordMatches(second, "abc"));
}

TEST_F(PassWordRecordTest, TruncatedOrDamagedDigestFilesHoldNoPassWord) {
  SavePassWordRecord("abc");
  const std::string good = ReadBytes();
  // patched overwrites bytes at an offset in a copy of the good file, keeping its length unless
  // the bytes run past the end.
  auto patched = [&](std::size_t offset, std::string bytes) {
    std::string file = good;
    file.replace(offset, bytes.size(), bytes);
    return file;
  };
  // le64 writes a value as eight little-endian bytes, the width of the two limit fields patched
  // below.
  auto le64 = [](std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
  };
  const std::string damaged[] = {
      "",
      good.substr(0, good.size() - 1),
      good + '\0',
      patched(0, "X"),                          // magic
      patched(4, std::string("\x02", 1)),       // version
      patched(8, std::string("\0\0\0\0", 4)),   // PassLength 0
      patched(8, std::string("\x65\0\0\0", 4)), // PassLength 101
      patched(12, std::string("\x01", 1)),      // Argon2i
      patched(16, le64(0)),                     // no pass
      patched(16, le64(MaxPassOpsLimit + 1)),   // too many passes
      patched(24, le64(MaxPassMemLimit + 1)),   // too much memory
      patched(24, le64(1024)),                  // too little memory
      std::string(408, '\0'),                   // the old layout, no password
  };
  // Every bad file must load as pkNone with zero length and match nothing, not even the text that
  // was saved.
  for (const std::string &bytes : damaged) {
    WriteBytes(bytes);
    TStoredPassWord stored = LoadPassWordRecord(fileName_);
    EXPECT_EQ(stored.Kind, pkNone) << testing::PrintToString(bytes);
    EXPECT_EQ(stored.PassLength, 0);
    EXPECT_FALSE(PassWordMatches(stored, "abc"));
  }

  // Flipping one bit of the last digest byte leaves a well-formed file: it still loads as
  // pkDigest, and only the match fails.
  WriteBytes(patched(good.size() - 1, std::string(1, static_cast<char>(good.back() ^ 1))));
  TStoredPassWord wrongDigest = LoadPassWordRecord(fileName_);
  EXPECT_EQ(wrongDigest.Kind, pkDigest);
  EXPECT_FALSE(PassWordMatches(wrongDigest, "abc"));
}

TEST_F(PassWordRecordTest, DecodesGenuine408ByteRecords) {
  // No save runs in this test, so the record's folder must exist before WriteBytes.
  std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path());
  const std::string hundred(100, '~');
  struct Case {
    std::string bytes;
    TPassWordKind kind;
    std::string text;
  };
  // Length zero or below, length 101, shift 100, an addend other than PassAddend, a character past
  // the length or a zero character inside it all give pkNone; shift 99 and length 100 are the
  // largest accepted.
  const Case cases[] = {
      {Record408("", 0, 17, PassAddend), pkNone, ""},
      {Record408("", -3, 17, PassAddend), pkNone, ""},
      {Record408("Ab3#x", 5, 42, PassAddend), pkRecord408, "Ab3#x"},
      {Record408("Ab3#x", 5, 0, -123456), pkRecord408, "Ab3#x"},
      {Record408("Ab3#x", 5, 99, INT32_MAX - 100), pkRecord408, "Ab3#x"}, // sums wrap
      {Record408(hundred, 100, 99, PassAddend), pkRecord408, hundred},
      {Record408(hundred, 100, 99, 7777), pkNone, ""},
      {Record408(hundred, 101, 99, PassAddend), pkNone, ""},
      {Record408("Ab3#x", 5, 100, PassAddend), pkNone, ""},
      {Record408("Ab3#x", 4, 42, PassAddend), pkNone, ""}, // "x" breaks the padding
      {Record408(std::string("Ab\0#x", 5), 5, 42, PassAddend), pkNone, ""}, // a zero character
  };
  // A refused record must also leave PassLength at zero and PassText empty.
  for (const Case &c : cases) {
    WriteBytes(c.bytes);
    TStoredPassWord stored = LoadPassWordRecord(fileName_);
    EXPECT_EQ(stored.Kind, c.kind) << c.text;
    EXPECT_EQ(stored.PassLength, static_cast<std::int32_t>(c.text.size()));
    EXPECT_EQ(stored.PassText, c.text);
  }
}

TEST_F(PassWordRecordTest, A408ByteRecordMatchesExactlyItsText) {
  std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path());
  WriteBytes(Record408("Ab3#x", 5, 42, PassAddend));
  TStoredPassWord stored = LoadPassWordRecord(fileName_);
  // Shorter, longer and case-changed texts and the empty text are all refused.
  for (const char *typed : {"Ab3#", "Ab3#xy", "ab3#x", "Ab3#X", ""})
    EXPECT_FALSE(PassWordMatches(stored, typed)) << typed;
  EXPECT_TRUE(PassWordMatches(stored, "Ab3#x"));
}

TEST_F(PassWordRecordTest, ALengthThatDiffersIsAnsweredWithoutADigest) {
  // The stored digest is that of a six-character text, but the length says five: a digest of
  // the typed text would match, the length alone must refuse it.
  SavePassWordRecord("Ab3#xy");
  TStoredPassWord stored = LoadPassWordRecord(fileName_);
  // Only the length is changed, so the digest alone would still accept the typed text.
  stored.PassLength = 5;
  EXPECT_FALSE(PassWordMatches(stored, "Ab3#xy"));
  // An empty LastTyped shows the answer came from the length check, before any digest was computed
  // and remembered.
  EXPECT_TRUE(stored.LastTyped.empty());
}

TEST_F(PassWordRecordTest, TheSameQuestionIsAnsweredFromTheCache) {
  SavePassWordRecord("Ab3#x");
  TStoredPassWord stored = LoadPassWordRecord(fileName_);
  EXPECT_TRUE(PassWordMatches(stored, "Ab3#x"));
  // With the digest spoilt, only a remembered answer can still say yes.
  stored.Digest[0] ^= 1;
  EXPECT_TRUE(PassWordMatches(stored, "Ab3#x"));
  // Asking with other text replaces the remembered answer, so the original text is then checked
  // against the spoilt digest and fails.
  EXPECT_FALSE(PassWordMatches(stored, "Ab3#z"));
  EXPECT_FALSE(PassWordMatches(stored, "Ab3#x"));
}

TEST_F(PassWordRecordTest, OnlyValidPassWordsAreRegistered) {
  // Valid texts are 1 to 100 characters long; the empty text, 101 characters, '*', a space, DEL
  // and a double-byte character are refused.
  const std::pair<AnsiString, bool> cases[] = {
      {"abc", true},
      {std::string(100, '~'), true},
      {"!", true},
      {"", false},
      {"a*b", false},
      {std::string(101, 'a'), false},
      {"a b", false},
      {"a\x7F", false},
      {win32::Utf8ToCp932("あ"), false},
  };
  for (const auto &[text, valid] : cases)
    EXPECT_EQ(IsValidPassWord(text), valid) << text;

  // An invalid text throws EConvertError before any folder is made.
  EXPECT_THROW(SavePassWordRecord("a*b"), EConvertError);
  EXPECT_FALSE(std::filesystem::exists(home_ / "Brellwick"));
}

TEST_F(PassWordRecordTest, AFolderThatCannotBeMadeRaisesTheFileError) {
  // A plain file where the folder should go makes the folder impossible to create.
  TFileStream blocker((home_ / "Brellwick").string(), fmCreate);
  EXPECT_THROW(SavePassWordRecord("abc"), EFCreateError);
}

} // namespace
