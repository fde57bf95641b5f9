#include "settings/user_data_files.h"

#include "platform/vcl/classes.h"
#include "platform/vcl/string_list.h"
#include "platform/win32/kernel32.h"

#include <string_view>

AnsiString DataFolderOf(const AnsiString &windowsFolder) {
  return ExtractFilePath(windowsFolder) + "Brellwick/SayloomLumivaneSaverData";
}

AnsiString DataFolder() {
  std::string buffer(MAX_PATH + 1, '\0');
  UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  // A Linux path may be longer than the Windows limit: ask again with the size it needs rather
  // than lose the folder.
  if (length >= buffer.size()) {
    buffer.assign(length, '\0');
    GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  }
  return DataFolderOf(buffer.c_str());
}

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
  file.Read(&style, 1);
  return style;
}

void WriteFontStyleByte(const AnsiString &fileName, BYTE style) {
  char byte = static_cast<char>(style & 0x0F);
  vcl::WriteFileWhole(fileName, std::string_view(&byte, 1), vcl::FileAccess::Default);
}

int AddedWordLineCount(const AnsiString &fileName) {
  TStringList lines;
  lines.LoadFromFile(fileName);
  return lines.Count();
}
