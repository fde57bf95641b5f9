/*
 * Checks the built-in proverb table: all 170 entries are distinct in both reading and written
 * form, fit code page 932 and keep readings within 24 UTF-16 units. It then checks that
 * FillBuiltInProverbs copies them into the state's arrays by proverb number.
 */
#include "saver/proverb_table.h"

#include "platform/win32/cp932.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The range spans the whole hiragana block, including the small kana, sound marks and iteration
// marks.
bool IsHiragana(char16_t unit) { return unit >= u'\u3041' && unit <= u'\u309F'; }

TEST(ProverbTable, HoldsDistinctProverbsThatTheFirefliesCanCarry) {
  std::set<std::u16string> readings;
  std::set<std::u16string> written;
  for (std::size_t i = 0; i < BuiltInProverbs.size(); ++i) {
    const std::u16string reading = BuiltInProverbs[i].Reading;
    const std::u16string form = BuiltInProverbs[i].Written;
    SCOPED_TRACE(win32::Utf16ToUtf8(form));
    readings.insert(reading);
    written.insert(form);
    EXPECT_LE(reading.size(), 24u);
    EXPECT_FALSE(form.empty());
    EXPECT_TRUE(win32::FitsCp932(win32::Utf16ToUtf8(reading)));
    EXPECT_TRUE(win32::FitsCp932(win32::Utf16ToUtf8(form)));
  }
  // Set sizes equal to the table length prove that no two entries share a reading or a written
  // form.
  EXPECT_EQ(readings.size(), 170u);
  EXPECT_EQ(written.size(), 170u);
}

TEST(ProverbTable, JapaneseReadingsAreHiraganaAndEnglishSayingsReadAsWritten) {
  for (std::size_t i = 0; i < 166; ++i) {
    const std::u16string reading = BuiltInProverbs[i].Reading;
    SCOPED_TRACE(i + 1);
    EXPECT_GE(reading.size(), 5u);
    EXPECT_LE(reading.size(), 17u);
    for (char16_t unit : reading)
      EXPECT_TRUE(IsHiragana(unit));
  }
  for (std::size_t i = 166; i < 170; ++i)
    EXPECT_EQ(std::u16string(BuiltInProverbs[i].Reading), BuiltInProverbs[i].Written);
  // Entry 58 is written in kana alone, so its written form equals its reading.
  EXPECT_EQ(std::u16string(BuiltInProverbs[58].Reading), u"あばたもえくぼ");
  EXPECT_EQ(std::u16string(BuiltInProverbs[58].Written), u"あばたもえくぼ");
}

TEST(ProverbTable, FillsTheStateByProverbNumber) {
  TSaverState state;
  FillBuiltInProverbs(state);
  // State arrays run one ahead of the table: table entry 0 lands at [1] and entry 169 at [170], so
  // English readings fill [167] to [170].
  EXPECT_EQ(state.BuiltInWritten[1], u"鬼に金棒");
  EXPECT_EQ(state.BuiltInReadings[1], u"おににかなぼう");
  EXPECT_EQ(state.BuiltInWritten[86], u"豆腐に鎹");
  EXPECT_EQ(state.BuiltInReadings[168], u"I think, therefore I am.");
  EXPECT_EQ(state.BuiltInWritten[170], u"Boys, be ambitious!");
  EXPECT_TRUE(state.BuiltInWritten[0].empty());
}

} // namespace
