/*
 * Names the user data folder, the added-proverbs file and the default font face, reads and writes
 * the one-byte font-style file, and counts the added-proverbs file's lines. The two code-page
 * names are built once, on first use, and shared by reference.
 */
#include "settings/user_data_files.h"

#include "platform/vcl/classes.h"
#include "platform/vcl/string_list.h"
#include "platform/win32/kernel32.h"

#include <string_view>

AnsiString DataFolderOf(const AnsiString &windowsFolder) {
  // ExtractFilePath keeps the parent with its trailing delimiter: "C:\Windows" gives "C:\", and
  // the fixed subfolder is appended to that.
  return ExtractFilePath(windowsFolder) + "Brellwick/SayloomLumivaneSaverData";
}

AnsiString DataFolder() { return DataFolderOf(win32::WindowsFolder()); }

const AnsiString &AddedWordFileName() {
  static const AnsiString name = win32::Utf8ToCp932("追加問題.txt");
  return name;
}

const AnsiString &DefaultFontName() {
  static const AnsiString name = win32::Utf8ToCp932("ＭＳ 明朝");
  return name;
}

BYTE ReadFontStyleByte(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  BYTE style = 0;
  // An empty file reads as style 0.
  file.Read(&style, 1);
  return style;
}

void WriteFontStyleByte(const AnsiString &fileName, BYTE style) {
  // Only the low four bits are kept: 0x1F is written as 0x0F.
  char byte = static_cast<char>(style & 0x0F);
  vcl::WriteFileWhole(fileName, std::string_view(&byte, 1), vcl::FileAccess::Default);
}

int AddedWordLineCount(const AnsiString &fileName) {
  TStringList lines;
  // Every line counts, blank ones too. Errors from loading reach the caller.
  lines.LoadFromFile(fileName);
  return lines.Count();
}
