/*
 * Tests TIniFile against files in a fresh per-test folder whose name contains "é", so every path
 * goes through the system file-name conversion. Reads match sections and keys case-insensitively,
 * use only the first matching section and key, strip quotes, and follow a fixed integer grammar,
 * with values cut at 2047 bytes. Writes rewrite the file with CRLF lines, place new keys and
 * sections, and refuse values the file cannot hold, leaving it untouched.
 */
#include "platform/vcl/ini_files.h"

#include "platform/vcl/classes.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class TIniFileTest : public testing::Test {
protected:
  void SetUp() override {
    // The folder is named after the current test, so no test sees another's files.
    folder_ = support::FreshFolder(std::string("é_") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The folder's "é" travels as an escape.
  AnsiString Path(const char *name) const {
    // The conversion result is unwrapped with value(), so these tests rely on it succeeding for
    // the fixture folder.
    return win32::SystemFileName((folder_ / name).string()).value();
  }

  static void WriteText(const AnsiString &fileName, const std::string &text) {
    // fmCreate creates the file or empties an existing one before the text is written.
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  }

  static std::string ReadText(const AnsiString &fileName) {
    TMemoryStream content;
    content.LoadFromFile(fileName);
    return std::string(static_cast<const char *>(content.Memory()),
                       static_cast<std::size_t>(content.GetSize()));
  }

  std::filesystem::path folder_;
};

TEST_F(TIniFileTest, ReadsValuesAsTheProfileFunctionsDo) {
  AnsiString fileName = Path("Settei.ini");
  // ゾ is 83 5D: its trail byte is "]" in ASCII but does not close the section name.
  WriteText(fileName, win32::Utf8ToCp932("[FONT]\r\n"
                                         "CHARSET = 129 \r\n"
                                         "Name= \"ＭＳ 明朝\" \r\n"
                                         "Single='x'\n"
                                         "Half=\"x\r"
                                         "charset=7\r\n"
                                         "[ゾ]\r\n"
                                         "Key=inside\r\n"
                                         "[font]\r\n"
                                         "Later=hidden\r\n"));
  TIniFile ini(fileName);
  // Spaces around keys and values are trimmed and case is ignored. The first entry wins, so the
  // later "charset=7" has no effect.
  EXPECT_EQ(ini.ReadInteger("Font", "Charset", 128), 129);
  EXPECT_EQ(ini.ReadInteger("font", "CharSet", 128), 129);
  EXPECT_EQ(win32::Cp932ToUtf8(ini.ReadString("Font", "Name", "")), "ＭＳ 明朝");
  EXPECT_EQ(ini.ReadString("Font", "Single", ""), "x");
  // A lone CR ends the line, and an unmatched opening quote is kept as part of the value.
  EXPECT_EQ(ini.ReadString("Font", "Half", ""), "\"x");
  EXPECT_EQ(ini.ReadString(win32::Utf8ToCp932("ゾ"), "key", ""), "inside");
  // Only the first [FONT] section is read, so keys in the later [font] section are never found.
  EXPECT_EQ(ini.ReadString("Font", "Later", "default"), "default");
  EXPECT_EQ(ini.ReadString("Missing", "Name", "default"), "default");
  // A missing file gives the default without throwing.
  EXPECT_EQ(TIniFile(Path("none.ini")).ReadString("Font", "Name", "default"), "default");
}

TEST_F(TIniFileTest, ReadsIntegersAndBooleansByThePlatformsGrammar) {
  struct Case {
    const char *text;
    std::int32_t integer; // read with the default 70
    bool boolean;         // read with the default false
  };
  // Integers are decimal with one optional minus sign, or hex after "0x", "0X" or "$". Anything
  // else, including overflow, gives the default, and "$FFFFFFFF" wraps to -1. A boolean is true
  // when the integer reads as nonzero, and an unreadable value gives the default false.
  const Case cases[] = {
      {"30", 30, true},  {"0x1E", 30, true},         {"0X1e", 30, true}, {"$1E", 30, true},
      {"0x", 70, false}, {"yes", 70, false},         {"", 70, false},    {"12a", 70, false},
      {"2", 2, true},    {"-1", -1, true},           {"0", 0, false},    {"$FFFFFFFF", -1, true},
      {"0x1", 1, true},  {"99999999999", 70, false}, {"--5", 70, false}, {"0x-5", 70, false},
  };
  AnsiString fileName = Path("Settei.ini");
  for (const Case &c : cases) {
    WriteText(fileName, std::string("[SeikaiStartTime]\r\nValue=") + c.text + "\r\n");
    TIniFile ini(fileName);
    EXPECT_EQ(ini.ReadInteger("SeikaiStartTime", "Value", 70), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool("SeikaiStartTime", "Value", false), c.boolean) << c.text;
  }
}

TEST_F(TIniFileTest, CutsTextValuesAt2047BytesKeepingWholeCharacters) {
  AnsiString fileName = Path("Settei.ini");
  WriteText(fileName, "[BGM]\r\nLong=" + std::string(3000, 'a') +
                          "\r\nCut=" + std::string(2046, 'a') + win32::Utf8ToCp932("表") + "\r\n");
  TIniFile ini(fileName);
  EXPECT_EQ(ini.ReadString("BGM", "Long", ""), std::string(2047, 'a'));
  // 2046 bytes plus the two-byte "表" make 2048. Cutting at 2047 would split that character, so it
  // is dropped whole, leaving 2046.
  EXPECT_EQ(ini.ReadString("BGM", "Cut", ""), std::string(2046, 'a'));
}

TEST_F(TIniFileTest, WritesCreateFileSectionAndKeyAndKeepTheRest) {
  AnsiString fileName = Path("Settei.ini");
  TIniFile ini(fileName);
  ini.WriteString("BGM", "MusicName", win32::Utf8ToCp932("/曲/a.mid"));
  // The first write creates the file, the section and the key, each line ending in CRLF.
  EXPECT_EQ(ReadText(fileName), win32::Utf8ToCp932("[BGM]\r\nMusicName=/曲/a.mid\r\n"));

  ini.WriteBool("PassWord", "Use", true);
  ini.WriteBool("bgm", "Music", false);
  ini.WriteInteger("BGM", "MUSICNAME", -5);
  // A key matched regardless of case is replaced and takes the new spelling MUSICNAME. "bgm" finds
  // [BGM] and gets its new key appended. The new section [PassWord] goes at the end of the file.
  EXPECT_EQ(ReadText(fileName), "[BGM]\r\nMUSICNAME=-5\r\nMusic=0\r\n[PassWord]\r\nUse=1\r\n");
  EXPECT_TRUE(ini.ReadBool("PassWord", "Use", false));
}

TEST_F(TIniFileTest, AddsAKeyAfterTheLastEntryOfItsSection) {
  AnsiString fileName = Path("Settei.ini");
  WriteText(fileName, "; made by hand\n[Font]\nName=a\n\n[BGM]\nMusic=1\n");
  TIniFile(fileName).WriteInteger("Font", "Charset", 128);
  // The new key goes after the last entry, before the blank line. The comment line is kept, and
  // LF-only lines are rewritten with CRLF.
  EXPECT_EQ(ReadText(fileName),
            "; made by hand\r\n[Font]\r\nName=a\r\nCharset=128\r\n\r\n[BGM]\r\nMusic=1\r\n");
}

TEST_F(TIniFileTest, RefusesWritesTheFileCannotHold) {
  AnsiString fileName = Path("Settei.ini");
  WriteText(fileName, "[BGM]\r\nMusicName=kept\r\n");
  TIniFile ini(fileName);
  // These values are refused: line breaks, a NUL, 2048 bytes (one over the limit), and byte
  // sequences the code page does not decode as written. Section names holding "]" and keys holding
  // "=" are refused too, and the file stays unchanged after every refusal.
  const AnsiString values[] = {
      "/a\r\nb.mid",  "/a\nb",   std::string("a\0b", 3), std::string(2048, 'a'), "\x81",
      "\xE3\x81\x82", "\x81\x20"};
  for (const AnsiString &value : values)
    EXPECT_THROW(ini.WriteString("BGM", "MusicName", value), EIniFileException)
        << testing::PrintToString(value);
  EXPECT_THROW(ini.WriteString("B]GM", "MusicName", "a"), EIniFileException);
  EXPECT_THROW(ini.WriteString("BGM", "Music=Name", "a"), EIniFileException);
  EXPECT_EQ(ReadText(fileName), "[BGM]\r\nMusicName=kept\r\n");

  // ・ (81 45) decodes to the same character as an unmapped byte; ∵ (87 90) is one of the
  // characters the code page holds twice. Both are text it can hold.
  const AnsiString held = "\x81\x45\x87\x90" + win32::Utf8ToCp932("/曲");
  ini.WriteString("BGM", "MusicName", held);
  EXPECT_EQ(ini.ReadString("BGM", "MusicName", ""), held);
  // 2047 bytes is the longest value accepted, and it reads back whole.
  ini.WriteString("BGM", "MusicName", std::string(2047, 'a'));
  EXPECT_EQ(ini.ReadString("BGM", "MusicName", ""), std::string(2047, 'a'));
}

TEST_F(TIniFileTest, WritingIntoAMissingFolderRaises) {
  TIniFile ini(Path("missing/Settei.ini"));
  try {
    ini.WriteBool("PassWord", "Use", false);
    ADD_FAILURE() << "no exception";
  } catch (const EIniFileException &error) {
    // The message is the file name followed by the Japanese "cannot write" text, and the write
    // does not create the missing folder.
    EXPECT_EQ(error.Message, ini.FileName + win32::Utf8ToCp932(" に書き込めません"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

} // namespace
