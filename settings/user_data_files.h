// The user's data folder and the files in it that the settings dialog writes and the saver reads:
// Settei.ini (keys and defaults), Font.dat (the font style byte) and the line count of the
// added-proverbs file. record.dat is pass_word_record.h.
#pragma once

#include "platform/vcl/sysutils.h"
#include "platform/win32/windows_types.h"

#include <cstdint>

// The Windows folder up to and including its last delimiter, then
// "Brellwick/SayloomLumivaneSaverData"; no trailing delimiter.
AnsiString DataFolderOf(const AnsiString &windowsFolder);
AnsiString DataFolder();

// File names inside DataFolder, joined to it with "/".
constexpr char SetteiFileName[] = "Settei.ini";
constexpr char FontFileName[] = "Font.dat";
constexpr char PassWordFileName[] = "record.dat";
// "追加問題.txt" in code page 932.
const AnsiString &AddedWordFileName();

// A key of Settei.ini. Readers and writers match names without regard to case.
struct TSetteiKey {
  const char *Section;
  const char *Ident;
};

constexpr TSetteiKey SetteiFontName{"Font", "Name"};
constexpr TSetteiKey SetteiFontCharset{"Font", "Charset"};
constexpr TSetteiKey SetteiAddWordOnly{"AddWord", "Only"};
constexpr TSetteiKey SetteiBGMMusic{"BGM", "Music"};
constexpr TSetteiKey SetteiBGMRandom{"BGM", "Random"};
constexpr TSetteiKey SetteiBGMMusicName{"BGM", "MusicName"};
constexpr TSetteiKey SetteiBGMMusicFolda{"BGM", "MusicFolda"};
constexpr TSetteiKey SetteiSeikaiStartTime{"SeikaiStartTime", "Value"};
constexpr TSetteiKey SetteiSeikaiHyojiTime{"SeikaiHyojiTime", "Value"};
constexpr TSetteiKey SetteiPassWordUse{"PassWord", "Use"};

// The defaults every reader uses; the Boolean keys default to false and the texts of BGM to "".
// "ＭＳ 明朝" in code page 932.
const AnsiString &DefaultFontName();
constexpr std::int32_t DefaultFontCharset = 128;
constexpr std::int32_t DefaultSeikaiStartTime = 70; // seconds
constexpr std::int32_t DefaultSeikaiHyojiTime = 5;  // seconds

// Font.dat holds one byte: the font's style as a bit set.
constexpr BYTE FontStyleBold = 0x01;
constexpr BYTE FontStyleItalic = 0x02;
constexpr BYTE FontStyleUnderline = 0x04;
constexpr BYTE FontStyleStrikeOut = 0x08;

// The first byte of the file, 0 (no style) when it is empty. Raises EFOpenError.
BYTE ReadFontStyleByte(const AnsiString &fileName);
// Replaces the file with the one byte (bits 4 to 7 cleared), whole or not at all. Raises
// EFCreateError.
void WriteFontStyleByte(const AnsiString &fileName, BYTE style);

// An added-proverbs file offers proverbs from this many lines on: 14 header lines and one pair.
constexpr int AddedWordMinLines = 16;
// The file's lines as the string list splits them. Raises EFOpenError.
int AddedWordLineCount(const AnsiString &fileName);
