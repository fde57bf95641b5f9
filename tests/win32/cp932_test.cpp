#include "platform/win32/cp932.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
  const char *utf8;
  std::string cp932;
};

TEST(Cp932, CharactersThatMatterRoundTrip) {
  const RoundTrip cases[] = {
      {"■", "\x81\xA1"},
      {"～", "\x81\x60"},
      {"表", "\x95\x5C"},
      {"ｱｲｳ", "\xB1\xB2\xB3"},
      {"ほたる", "\x82\xD9\x82\xBD\x82\xE9"},
      {"A b", "A b"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(win32::Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(win32::Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
  }
}

TEST(Cp932, NeverFails) {
  // A lone lead byte at the end, and a lead byte followed by a byte no trail can be.
  EXPECT_EQ(AnsiToWide("A\x82"), u"A\u30FB");
  EXPECT_EQ(AnsiToWide("\x82\nB"), u"\u30FB\nB");
  // Characters code page 932 cannot hold, including one outside the BMP.
  EXPECT_EQ(WideToAnsi(u"a\u00E9b"), "a?b");
  EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x?y");
  EXPECT_FALSE(win32::FitsCp932("é"));
  EXPECT_TRUE(win32::FitsCp932("表示"));
}

TEST(Cp932, TellsWellFormedUtf8AndConvertsItOnlyWhenEveryCharacterFits) {
  struct Case {
    const char *name;
    std::string bytes;
    bool wellFormed;
    std::optional<std::string> cp932;
  };
  const Case cases[] = {
      {"ASCII", "A b", true, "A b"},
      {"kana and kanji", "ほたる表", true, "\x82\xD9\x82\xBD\x82\xE9\x95\x5C"},
      {"a compatibility form", "〜", true, "\x81\x60"},
      {"a character code page 932 lacks", "caf\xC3\xA9", true, std::nullopt},
      {"outside the BMP", "\xF0\x9F\x98\x80", true, std::nullopt},
      {"a byte order mark", "\xEF\xBB\xBF", true, std::nullopt},
      {"code page 932 kana", "\x82\xD9\x82\xBD", false, std::nullopt},
      {"half-width katakana bytes", "\xB1\xB2", false, std::nullopt},
      {"overlong", "\xC0\x80", false, std::nullopt},
      {"a surrogate", "\xED\xA0\x80", false, std::nullopt},
      {"cut short", "\xE3\x81", false, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::IsValidUtf8(c.bytes), c.wellFormed);
    EXPECT_EQ(win32::Utf8ToCp932Exactly(c.bytes), c.cp932);
  }
}

// Where the line between the two encodings lies: UTF-8 needs kana, a Japanese punctuation mark, a
// full-width or half-width form or a byte order mark; code page 932 text that happens to be
// well-formed UTF-8 has none of them unless it holds a kanji such as 縺, which is what the
// UTF-8 bytes of に read as.
TEST(Cp932, TakesTextAsUtf8OnlyWhenItCanOnlyBeUtf8) {
  const struct {
    const char *name;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"UTF-8 kana", "ねこ", true},
      {"UTF-8 ideographic space", "\u3000", true},
      {"UTF-8 full-width letter", "Ａ", true},
      {"UTF-8 half-width katakana", "ｱ", true},
      {"a byte order mark before ASCII",
       "\xEF\xBB\xBF"
       "abc",
       true},
      {"ASCII", "abc", false},
      {"UTF-8 kanji alone", "一期一会", false},
      {"UTF-8 Latin letters", "café", false},
      {"code page 932 kana", win32::Utf8ToCp932("ねこ"), false},
      {"code page 932 half-width katakana", win32::Utf8ToCp932("ﾎｼ"), false},
      {"code page 932 second-level kanji", win32::Utf8ToCp932("諤々"), false},
      {"code page 932 mojibake of UTF-8 kana", win32::Utf8ToCp932("縺ｫ"), true},
      {"kana in text that is no UTF-8", "ねこ\xFF", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(win32::CanOnlyBeUtf8(c.bytes), c.utf8) << c.name;
}

} // namespace
