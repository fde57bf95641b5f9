#include "platform/vcl/sysutils.h"

#include <gtest/gtest.h>

namespace {

TEST(StrToInt, AcceptsThePlatformsIntegerForms) {
  EXPECT_EQ(StrToInt("123"), 123);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$1E"), 30);
  EXPECT_EQ(StrToInt("0x1E"), 30);
}

TEST(StrToInt, RejectsOtherTextWithTheConversionMessage) {
  for (const char *text : {"", "abc", "12a", "99999999999"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << text;
    } catch (const EConvertError &error) {
      EXPECT_EQ(win32::Cp932ToUtf8(error.Message),
                std::string("'") + text + "' は整数ではありません");
    }
  }
}

TEST(FilePaths, TrailBytesAreNoDelimiters) {
  // 表 is 95 5C: its trail byte is a backslash in ASCII but never a delimiter.
  AnsiString name = win32::Utf8ToCp932("/data/表/file.txt");
  EXPECT_EQ(ExtractFileName(name), "file.txt");
  EXPECT_EQ(ExtractFileExt(name), ".txt");
  EXPECT_EQ(ExtractFilePath(name), win32::Utf8ToCp932("/data/表/"));
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

} // namespace
