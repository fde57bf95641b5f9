/*
 * Tests how TStringList splits text into lines and loads a file, reading the lines back through
 * Count and indexing.
 */
#include "platform/vcl/string_list.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<AnsiString> Lines(const TStringList &list) {
  std::vector<AnsiString> lines;
  for (int i = 0; i < list.Count(); ++i)
    lines.push_back(list[i]);
  return lines;
}

TEST(TStringList, SplitsAtEveryKindOfLineBreak) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<AnsiString> lines;
  };
  // A trailing break adds no empty line, and "\n\r" counts as two breaks, which leaves an empty
  // line between them. Text ends at its first NUL byte, so "\0a" gives no lines.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r", {"a"}},
      {" a \r\n", {" a "}},
      {"a\r\nb\0c\r\nd"s, {"a", "b"}},
      {"\0a"s, {}},
  };
  for (const Case &c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(TStringList, LoadsAFileAndRaisesWhenItIsMissing) {
  std::filesystem::path folder = support::FreshFolder("string_list_test");
  AnsiString fileName = (folder / "lines.txt").string();
  TMemoryStream content;
  // Eight bytes, so the last line has no break after it and still loads as "two".
  content.WriteBuffer("one\r\ntwo", 8);
  content.SaveToFile(fileName);

  TStringList list;
  list.LoadFromFile(fileName);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"one", "two"}));
  list.Delete(0);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"two"}));

  EXPECT_THROW(list.LoadFromFile((folder / "missing.txt").string()), EFOpenError);
}

} // namespace
