/*
 * Checks the user-data helpers: the data folder taken from a Windows folder path or from WINDIR,
 * names and defaults held as code page 932 bytes, the one-byte font style file, and the line count
 * of the added-word file. Each test writes its inputs into an empty folder of its own and checks
 * case by case, printing the input of a case that fails.
 */
#include "settings/user_data_files.h"

#include "platform/vcl/classes.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The folder is named after the running test, so tests never see each other's files.
std::filesystem::path FreshFolder() {
  return support::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
}

// fmCreate creates or truncates the file, so each case's bytes wholly replace the last case's; an
// empty string leaves a file of zero bytes.
void WriteBytes(const AnsiString &fileName, const std::string &bytes) {
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TEST(DataFolder, KeepsTheWindowsFolderUpToItsLastDelimiter) {
  // The path is cut after its last "/": "/srv/Windows" keeps "/srv/", while "/srv/Windows/" keeps
  // all of itself, its trailing delimiter being the last one.
  const std::pair<const char *, const char *> cases[] = {
      {"/", "/Brellwick/SayloomLumivaneSaverData"},
      {"/srv/Windows", "/srv/Brellwick/SayloomLumivaneSaverData"},
      {"/srv/Windows/", "/srv/Windows/Brellwick/SayloomLumivaneSaverData"},
      {"/データ/表", "/データ/Brellwick/SayloomLumivaneSaverData"},
  };
  // DataFolderOf takes and returns code page 932 bytes, so each case is converted both ways, and
  // the Japanese case checks that the cut finds the delimiter in multibyte text.
  for (const auto &[windows, expected] : cases)
    EXPECT_EQ(win32::Cp932ToUtf8(DataFolderOf(win32::Utf8ToCp932(windows))), expected) << windows;
}

TEST(DataFolder, FollowsWindirWhateverItsLength) {
  std::string home = FreshFolder().string();
  // More than 300 characters, to check that no length limit cuts WINDIR short.
  std::string longFolder = home + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
  for (const std::string &windows : {home + "/Windows", longFolder}) {
    setenv("WINDIR", windows.c_str(), 1);
    EXPECT_EQ(DataFolder(), ExtractFilePath(windows) + "Brellwick/SayloomLumivaneSaverData");
  }
  // The variable is process-wide; unsetting it keeps later tests in this process from seeing it.
  unsetenv("WINDIR");
}

TEST(UserDataFiles, NamesAndDefaultsAreCodePage932) {
  // The expected names are code page 932 bytes, compared byte for byte.
  EXPECT_EQ(AddedWordFileName(), "\x92\xC7\x89\xC1\x96\xE2\x91\xE8.txt");
  EXPECT_EQ(DefaultFontName(), "\x82\x6C\x82\x72 \x96\xBE\x92\xA9");
}

TEST(FontDat, HoldsTheStyleInItsFirstByte) {
  std::filesystem::path folder = FreshFolder();
  AnsiString fileName = (folder / FontFileName).string();
  // Only the first byte counts: "\x08\x01" reads as StrikeOut alone, and an empty file reads as no
  // style.
  const std::pair<std::string, BYTE> cases[] = {
      {"\x03", FontStyleBold | FontStyleItalic},
      {std::string(1, '\0'), 0},
      {"", 0},
      {"\x08\x01", FontStyleStrikeOut},
  };
  for (const auto &[bytes, style] : cases) {
    WriteBytes(fileName, bytes);
    EXPECT_EQ(ReadFontStyleByte(fileName), style) << testing::PrintToString(bytes);
  }

  // 0xF5 comes back as Bold | Underline alone, so bits that are not style flags do not survive a
  // write and a read.
  WriteFontStyleByte(fileName, 0xF5);
  // The file holds exactly one byte even though the last case left two there.
  EXPECT_EQ(std::filesystem::file_size(folder / FontFileName), 1u);
  EXPECT_EQ(ReadFontStyleByte(fileName), FontStyleBold | FontStyleUnderline);
  EXPECT_THROW(ReadFontStyleByte((folder / "none.dat").string()), EFOpenError);
  // The write makes no folders, so a missing folder throws EFCreateError.
  EXPECT_THROW(WriteFontStyleByte((folder / "missing" / FontFileName).string(), 1), EFCreateError);
}

TEST(AddedWordFile, CountsLinesAsTheStringListSplitsThem) {
  std::filesystem::path folder = FreshFolder();
  AnsiString fileName = (folder / "added.txt").string();
  // Builds `count` lines, "line0" upward, each ended by `lineBreak`.
  auto lines = [](int count, const char *lineBreak) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "line" + std::to_string(i) + lineBreak;
    return text;
  };
  // A last line with no break still counts (14 lines plus "last" give 15), a lone "\r" or "\n"
  // ends a line, a NUL byte ends the text so the ten lines after it are not counted, and an empty
  // file has none.
  const std::pair<std::string, int> cases[] = {
      {lines(15, "\r\n"), 15},
      {lines(14, "\r\n") + "last", 15},
      {lines(16, "\r\n"), 16},
      {lines(15, "\r\n") + "last", 16},
      {lines(16, "\r"), 16},
      {lines(16, "\n"), 16},
      {lines(10, "\r\n") + std::string(1, '\0') + lines(10, "\r\n"), 10},
      {"", 0},
  };
  for (const auto &[text, count] : cases) {
    WriteBytes(fileName, text);
    EXPECT_EQ(AddedWordLineCount(fileName), count) << testing::PrintToString(text);
  }
  EXPECT_THROW(AddedWordLineCount((folder / "none.txt").string()), EFOpenError);
}

} // namespace
