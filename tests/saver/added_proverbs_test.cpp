/*
 * Tests the reading of a user's added proverbs. TakeAddedProverbs turns already split code page
 * 932 lines into written-form and reading pairs in a TSaverState. ReadAddedProverbs reads a file's
 * bytes, splits its lines and settles its encoding before pairing them. Files begin with 14 header
 * lines that never count; after them lines go two by two, and a pair that fails a check is dropped
 * with both its lines. The state keeps written forms, readings, a count and one used flag per
 * pair, none of them set.
 */
#include "saver/added_proverbs.h"

#include "platform/win32/cp932.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// 14 header lines that look like pairs, so reading them as proverbs would show.
std::vector<AnsiString> Header() { return std::vector<AnsiString>(14, "header"); }

// The header followed by the given lines, each converted from UTF-8 to code page 932, the form
// TakeAddedProverbs receives.
std::vector<AnsiString> FileLines(std::initializer_list<const char *> afterHeader) {
  std::vector<AnsiString> lines = Header();
  for (const char *utf8 : afterHeader)
    lines.push_back(win32::Utf8ToCp932(utf8));
  return lines;
}

// Copies the written forms into a vector so they compare with a vector literal.
std::vector<std::u16string> Written(const TSaverState &state) {
  return {state.AddedWritten.begin(), state.AddedWritten.end()};
}

TEST(AddedProverbs, KeepsOnlyCompletePairsAfterTheHeader) {
  struct Case {
    const char *name;
    std::vector<AnsiString> lines;
    std::vector<std::u16string> written;
  };
  // Line counts include the 14 header lines: 15 leaves one line without a partner, 16 makes one
  // pair, 17 drops its last line, and a pair of two empty lines is rejected.
  const std::vector<Case> cases = {
      {"header only", Header(), {}},
      {"15 lines", FileLines({"急がば回れ"}), {}},
      {"16 lines", FileLines({"急がば回れ", "いそがばまわれ"}), {u"急がば回れ"}},
      {"17 lines drop the last",
       FileLines({"急がば回れ", "いそがばまわれ", "余り"}),
       {u"急がば回れ"}},
      {"two empty lines at the end",
       FileLines({"急がば回れ", "いそがばまわれ", "", ""}),
       {u"急がば回れ"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSaverState state;
    TakeAddedProverbs(c.lines, state);
    EXPECT_EQ(state.AddedCount, static_cast<std::int32_t>(c.written.size()));
    EXPECT_EQ(Written(state), c.written);
    // One used flag per accepted pair, and none set yet.
    EXPECT_EQ(state.AddedUsed.size(), c.written.size());
    EXPECT_EQ(state.AddedUsedCount, 0);
  }
}

TEST(AddedProverbs, RejectsBlankLinesAndReadingsLongerThanTheFireflies) {
  const std::string reading39(39, 'a');
  const std::string reading40(40, 'a');
  // Readings may be 39 units: 39 passes, 40 drops the pair. A written form of exactly one blank,
  // ideographic or not, is rejected; two blanks pass. Half-width katakana count one unit each, so
  // ｱｲｳ is three.
  const std::vector<AnsiString> lines = FileLines({
      "三十九", reading39.c_str(), // accepted: 39 units
      "四十", reading40.c_str(),   // rejected with its written form
      "\u3000", "くうはく",        // one ideographic space
      "\u3000\u3000", "ふたつ",    // two ideographic spaces pass
      " ", "すぺーす",             // one space
      "  ", "すぺーすふたつ",      // two spaces pass
      "半角", "ｱｲｳ",               // half-width katakana, one unit each
  });
  TSaverState state;
  TakeAddedProverbs(lines, state);
  EXPECT_EQ(Written(state),
            (std::vector<std::u16string>{u"三十九", u"\u3000\u3000", u"  ", u"半角"}));
  ASSERT_EQ(state.AddedCount, 4);
  EXPECT_EQ(state.AddedReadings[0].size(), 39u);
  // The reading is kept as half-width katakana, not widened.
  EXPECT_EQ(state.AddedReadings[3], u"ｱｲｳ");
}

TEST(AddedProverbs, AnInvalidPairKeepsItsTwoLines) {
  const std::vector<AnsiString> lines =
      FileLines({"", "からの", "猿も木から落ちる", "さるもきからおちる", "住めば都", ""});
  TSaverState state;
  TakeAddedProverbs(lines, state);
  ASSERT_EQ(state.AddedCount, 1);
  EXPECT_EQ(state.AddedWritten[0], u"猿も木から落ちる");
  EXPECT_EQ(state.AddedReadings[0], u"さるもきからおちる");
}

} // namespace

namespace {

class AddedProverbsFile : public ::testing::Test {
protected:
  // A folder named after the test keeps cases apart, and TearDown removes it.
  void SetUp() override {
    folder_ = support::FreshFolder(std::string("saver_added_") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  AnsiString Write(const std::string &bytes) {
    const std::filesystem::path path = folder_ / "added.txt";
    // Binary mode writes the bytes exactly, with no newline translation, so each line ending is
    // the one the test chose.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path folder_;
};

std::string Repeat(const std::string &text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i)
    repeated += text;
  return repeated;
}

// Fourteen ASCII lines, which read the same whether the file is taken as code page 932 or UTF-8.
std::string HeaderBytes() {
  std::string header;
  for (int line = 0; line < 14; ++line)
    header += "x\r\n";
  return header;
}

TEST_F(AddedProverbsFile, ReadsLinesEndedByCrLfCrOrLfUpToAZeroByte) {
  // The first pair ends its lines with CR, then LF; the second with CR LF. The zero byte ends the
  // reading, so the pair after it is never seen and the count is 2.
  const std::string bytes = HeaderBytes() + win32::Utf8ToCp932("急がば回れ\rいそがばまわれ\n") +
                            win32::Utf8ToCp932("住めば都\r\nすめばみやこ\r\n") +
                            std::string("\0", 1) + win32::Utf8ToCp932("隠れ\r\nかくれ\r\n");
  TSaverState state;
  ReadAddedProverbs(Write(bytes), state);
  ASSERT_EQ(state.AddedCount, 2);
  EXPECT_EQ(state.AddedWritten[1], u"住めば都");
  EXPECT_EQ(state.AddedReadings[0], u"いそがばまわれ");
}

TEST_F(AddedProverbsFile, AFileSavedAsUtf16EndsAtItsFirstZeroByte) {
  // FF FE begins the UTF-16 file. The zero byte after the first x ends the reading, leaving fewer
  // than the 14 header lines and so no pair.
  std::string bytes = "\xFF\xFE";
  for (int line = 0; line < 20; ++line)
    bytes += std::string("x\0\r\0\n\0", 6);
  TSaverState state;
  ReadAddedProverbs(Write(bytes), state);
  EXPECT_EQ(state.AddedCount, 0);
}

// Written form and reading together, so cases compare as whole pairs.
struct Pair {
  std::u16string written;
  std::u16string reading;
  bool operator==(const Pair &) const = default;
};

// Lets a failing comparison print pairs as UTF-8 text.
void PrintTo(const Pair &pair, std::ostream *out) {
  *out << win32::Utf16ToUtf8(pair.written) << " / " << win32::Utf16ToUtf8(pair.reading);
}

// Pairs the i-th written form with the i-th reading.
std::vector<Pair> Pairs(const TSaverState &state) {
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < state.AddedWritten.size(); ++i)
    pairs.push_back({state.AddedWritten[i], state.AddedReadings[i]});
  return pairs;
}

// 14 header lines of Japanese text, as the template has them, in the file's own encoding.
std::string JapaneseHeader(std::string (*encode)(std::string_view)) {
  std::string header;
  for (int line = 1; line <= 14; ++line)
    header += encode("説明の" + std::to_string(line) + "行目\r\n");
  return header;
}

std::string AsUtf8(std::string_view utf8) { return std::string(utf8); }
std::string AsCp932(std::string_view utf8) { return win32::Utf8ToCp932(utf8); }

TEST_F(AddedProverbsFile, ReadsCodePage932OrUtf8AsTheWholeFileIs) {
  const std::string pairs = "急がば回れ\r\nいそがばまわれ\r\n住めば都\r\nすめばみやこ\r\n";
  const std::vector<Pair> both = {{u"急がば回れ", u"いそがばまわれ"},
                                  {u"住めば都", u"すめばみやこ"}};
  // Built once and reused by the byte-order-mark and invalid-UTF-8 cases.
  const std::string utf8 = JapaneseHeader(AsUtf8) + pairs;
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<Pair> pairs;
  };
  // Each case is one whole file. In the invalid-UTF-8 cases, AnsiToWide of a literal is what code
  // page 932 makes of the literal's UTF-8 bytes, the form those lines take when the whole file is
  // read that way.
  const std::vector<Case> cases = {
      {"code page 932 with kana", JapaneseHeader(AsCp932) + AsCp932(pairs), both},
      {"UTF-8 with kana", utf8, both},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8, both},
      {"pure ASCII",
       HeaderBytes() + "Time is money.\r\ntimeismoney\r\n",
       {{u"Time is money.", u"timeismoney"}}},
      {"half-width katakana alone is code page 932",
       HeaderBytes() + AsCp932("ｱｲｳ\r\nｱｲｳ\r\n"),
       {{u"ｱｲｳ", u"ｱｲｳ"}}},
      // Code page 932 files that happen to be well-formed UTF-8: ﾎｼ is CE BC (μ), ﾈｺ C8 BA (Ⱥ),
      // 諤々 E6 80 81 58 (态X). No kana comes out of them, so they stay code page 932.
      {"half-width katakana pairs that look like UTF-8",
       HeaderBytes() + AsCp932("ﾎｼ\r\nﾎｼ\r\nﾈｺ\r\nﾈｺ\r\n"),
       {{u"ﾎｼ", u"ﾎｼ"}, {u"ﾈｺ", u"ﾈｺ"}}},
      {"a second-level kanji pair that looks like UTF-8",
       HeaderBytes() + AsCp932("諤々\r\ngakugaku\r\n"),
       {{u"諤々", u"gakugaku"}}},
      {"the shipped template with a pair added",
       support::ReadFile(SAYLOOM_SOURCE_DATA_DIR "/追加問題.txt") + "猫に小判\r\nねこにこばん\r\n",
       {{u"猫に小判", u"ねこにこばん"}}},
      // A character that code page 932 has no form for (é, an emoji) drops its pair; one it holds
      // in a compatibility form (〜) comes back as that form's character (～).
      {"UTF-8 with characters outside code page 932",
       JapaneseHeader(AsUtf8) + "café\r\nかふぇ\r\n笑う\r\nわらう😀\r\n" + "波〜\r\nなみ\r\n" +
           pairs,
       {{u"波～", u"なみ"}, {u"急がば回れ", u"いそがばまわれ"}, {u"住めば都", u"すめばみやこ"}}},
      {"UTF-8 reading of 39 kana",
       HeaderBytes() + "長い\r\n" + Repeat("あ", 39) + "\r\n" + "長すぎ\r\n" + Repeat("あ", 40) +
           "\r\n",
       {{u"長い", std::u16string(39, u'あ')}}},
      // One line in code page 932 makes the file no UTF-8: it is read as code page 932 as
      // before, the UTF-8 lines as the code page's characters.
      {"invalid UTF-8 is code page 932",
       utf8 + AsCp932("猿も木から落ちる\r\nさるもきからおちる\r\n"),
       {{AnsiToWide("急がば回れ"), AnsiToWide("いそがばまわれ")},
        {AnsiToWide("住めば都"), AnsiToWide("すめばみやこ")},
        {u"猿も木から落ちる", u"さるもきからおちる"}}},
      // The dropped last line counts too.
      {"a dropped code page 932 line",
       utf8 + AsCp932("余り"),
       {{AnsiToWide("急がば回れ"), AnsiToWide("いそがばまわれ")},
        {AnsiToWide("住めば都"), AnsiToWide("すめばみやこ")}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSaverState state;
    ReadAddedProverbs(Write(c.bytes), state);
    EXPECT_EQ(Pairs(state), c.pairs);
    EXPECT_EQ(state.AddedCount, static_cast<std::int32_t>(c.pairs.size()));
    EXPECT_EQ(state.AddedUsed.size(), c.pairs.size());
  }
}

TEST_F(AddedProverbsFile, AMissingFileMeansNoAddedProverbs) {
  TSaverState state;
  // A file that does not exist gives no pairs and no error.
  ReadAddedProverbs((folder_ / "none.txt").string(), state);
  EXPECT_EQ(state.AddedCount, 0);
  EXPECT_TRUE(state.AddedWritten.empty());
}

} // namespace
