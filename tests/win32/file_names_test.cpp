#include "platform/win32/file_names.h"

#include "platform/win32/cp932.h"
#include "platform/win32/kernel32.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool IsEscapeByte(unsigned char byte) { return byte == 0xFD || (byte >= 0xA0 && byte <= 0xDF); }

TEST(FileNames, LinuxNamesComeBackWhole) {
  struct Case {
    const char *linux;
    bool escaped; // holds a character that code page 932 cannot hold as itself
  } cases[] = {
      {"/home/taro/曲/ルミナーレ.scr", false},
      {"/tmp/josé/SayloomLumivane", true},
      {"/srv/Zoë Ødegård/a.mid", true},
      {"/mnt/\u00A5/x", true}, // ¥ would come back as "\"
      {"/mnt/\u301C/x", true}, // 〜 would come back as ～
      {"/mnt/😀", true},        // beyond the basic plane
      {"/mnt/\u00E9\u00E9.", true},
  };
  for (const Case &c : cases) {
    std::optional<std::string> system = win32::SystemFileName(c.linux);
    ASSERT_TRUE(system) << c.linux;
    EXPECT_EQ(win32::LinuxFileName(*system), c.linux);
    EXPECT_EQ(*system != win32::Utf8ToCp932(c.linux), c.escaped) << c.linux;
  }
}

TEST(FileNames, EscapesAreSingleByteCharactersThatNoPathRuleTouches) {
  std::string system = *win32::SystemFileName("/tmp/josé/Windows");
  EXPECT_EQ(system.substr(0, 8), "/tmp/jos");
  EXPECT_EQ(system.substr(8 + 5), "/Windows");
  for (unsigned char byte : system.substr(8, 5)) {
    EXPECT_TRUE(IsEscapeByte(byte));
    EXPECT_FALSE(IsDBCSLeadByte(byte));
  }
}

TEST(FileNames, RealCodePage932TextNeverReadsAsAnEscape) {
  // Every character code page 932 holds converts as it always did, alone and beside another.
  std::string text;
  for (int lead = 0; lead < 256; ++lead)
    for (int trail = IsDBCSLeadByte(lead) ? 0x40 : -1; trail <= (IsDBCSLeadByte(lead) ? 0xFC : -1);
         ++trail) {
      std::string character(1, static_cast<char>(lead));
      if (trail >= 0)
        character += static_cast<char>(trail);
      if (lead == 0 || win32::Cp932ToUtf8(character).find("\u30FB") != std::string::npos)
        continue;
      text += character;
    }
  EXPECT_EQ(win32::LinuxFileName(text), win32::Cp932ToUtf8(text));
}

TEST(FileNames, OnlyWellFormedEscapesOfUnheldCharactersAreResolved) {
  const std::string escapedE = win32::SystemFileName("é")->substr(0, 5);
  const std::string notEscapes[] = {
      "\xFD",
      escapedE.substr(0, 4),  // cut short
      "\xFD\xA0\xA0\xA1\xA1", // "A" spelt as an escape: it has a spelling of its own
      "\xFD\xA0\xA0\xA0\xE0", // a digit outside A0..DF
      "\xFD\xA0\xAD\xC0\xA0", // a surrogate
      "\xFD\xDF\xDF\xDF\xDF", // beyond U+10FFFF
  };
  for (const std::string &bytes : notEscapes)
    EXPECT_EQ(win32::LinuxFileName(bytes), win32::Cp932ToUtf8(bytes)) << bytes.size();
  EXPECT_EQ(win32::LinuxFileName("a" + escapedE + "b"), "aéb");
}

TEST(FileNames, BytesThatAreNoUtf8CannotBeCarried) {
  for (const char *name : {"/tmp/jos\xE9/", "/tmp/\xC0\xAF", "/tmp/\xED\xA0\x80",
                           "/tmp/\xF4\x90\x80\x80", "/tmp/\xE3\x81"})
    EXPECT_FALSE(win32::SystemFileName(name)) << name;
}

// The folders the program is given: carried with escapes, or, when that cannot be, the program
// says why and ends with code 1.
TEST(FileNamesDeathTest, GivenFoldersAreCarriedOrTheProgramEnds) {
  setenv("WINDIR", "/tmp/josé/Windows", 1);
  EXPECT_EQ(win32::LinuxFileName(win32::WindowsFolder()), "/tmp/josé/Windows");
  setenv("WINDIR", "/tmp/jos\xE9/Windows", 1);
  EXPECT_EXIT(win32::WindowsFolder(), testing::ExitedWithCode(1),
              "読めないバイト.*\n/tmp/jos\uFFFD/Windows");
  unsetenv("WINDIR");
}

} // namespace
