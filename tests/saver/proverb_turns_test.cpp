/*
 * Exercises the proverb-turn logic on a bare TSaverState, with TScriptedRandom supplying each draw
 * and recording the range it was asked for. The tests cover choosing the next proverb from the
 * built-in and added lists, giving reading characters to fireflies, scattering them, laying out
 * the target grid, starting and stepping the gathering, and splitting and timing the answer.
 * StateWithProverbs builds the common start that each test then adjusts. A second part drives
 * whole turns frame by frame on the saver form through SaverFixture and its manual clock.
 */
#include "saver/proverb_turns.h"

#include "saver/proverb_table.h"
#include "tests/saver/answer_split_reference.h"
#include "tests/saver/scripted_random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Added proverbs are numbered after the 170 built-in ones, so with addedCount 2 the proverb
// numbers run 1 to 172. Their names end in one code unit counted from '0'. The 800×600 screen is
// what the placement and grid numbers below are worked from.
TSaverState StateWithProverbs(std::int32_t addedCount) {
  TSaverState state;
  FillBuiltInProverbs(state);
  for (std::int32_t i = 0; i < addedCount; ++i) {
    state.AddedWritten.push_back(u"追加" + std::u16string(1, u'0' + i));
    state.AddedReadings.push_back(u"ついか" + std::u16string(1, u'0' + i));
  }
  state.AddedCount = addedCount;
  state.AddedUsed.assign(addedCount, false);
  state.Fireflies.resize(MaxCharCount);
  state.ScreenW = 800;
  state.ScreenH = 600;
  return state;
}

TEST(ProverbChoice, AsksEveryProverbOnceAndStartsTheNextCycleInTheSameCall) {
  TSaverState state = StateWithProverbs(2);
  TScriptedRandom random;
  std::set<std::int32_t> asked;
  // Draw d picks proverb d + 1, so counting down from 171 asks proverbs 172 to 1, each exactly
  // once and with no redraw.
  for (std::int32_t draw = 171; draw >= 0; --draw) {
    random.Then({draw});
    ChooseNextProverb(state);
    asked.insert(state.CurrentIndex);
  }
  EXPECT_EQ(asked.size(), 172u);
  EXPECT_EQ(state.CurrentIndex, 1);
  EXPECT_EQ(state.CurrentReading, u"おににかなぼう");
  // The last choice cleared the cycle, so the same proverb may come at once.
  EXPECT_EQ(state.BuiltInUsedCount, 0);
  EXPECT_EQ(state.AddedUsedCount, 0);
  random.Then({0});
  ChooseNextProverb(state);
  EXPECT_EQ(state.CurrentIndex, 1);
  // All 173 calls drew once from the full range of 172: the range never shrinks as proverbs are
  // asked, and an asked proverb is met by drawing again.
  EXPECT_EQ(random.Ranges, std::vector<std::int32_t>(173, 172));
}

TEST(ProverbChoice, DrawsAgainUntilItFindsAProverbNotYetAsked) {
  TSaverState state = StateWithProverbs(1);
  // The first call takes proverb 171, the added one. The second call meets 171 twice more, now
  // asked, and then takes proverb 5 from draw 4.
  TScriptedRandom random({170, 170, 170, 4});
  ChooseNextProverb(state);
  EXPECT_EQ(state.CurrentIndex, 171);
  EXPECT_EQ(state.CurrentReading, u"ついか0");
  ChooseNextProverb(state);
  EXPECT_EQ(state.CurrentIndex, 5);
  EXPECT_EQ(state.BuiltInUsedCount, 1);
  EXPECT_EQ(state.AddedUsedCount, 1);
}

TEST(ProverbChoice, OnlyAddedModeRepeatsItsSingleProverbAndLeavesBuiltInFlagsAlone) {
  TSaverState state = StateWithProverbs(1);
  state.OnlyAdded = true;
  state.BuiltInUsed[3] = true;
  state.BuiltInUsedCount = 1;
  TScriptedRandom random;
  for (int turn = 0; turn < 3; ++turn) {
    ChooseNextProverb(state);
    EXPECT_EQ(state.CurrentIndex, 171);
    // With a single added proverb each choice completes the cycle and clears it in the same call,
    // so the count reads 0 after every turn.
    EXPECT_EQ(state.AddedUsedCount, 0);
  }
  // Only the added list is drawn from, so each range is 1, and the built-in flags and count are
  // left as they were set.
  EXPECT_EQ(random.Ranges, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(state.BuiltInUsedCount, 1);
  EXPECT_TRUE(state.BuiltInUsed[3]);
}

TEST(FireflyStart, DrawsPlaceSpeedSizeAndPulseInOrderThenTheBlinkPhases) {
  TSaverState state = StateWithProverbs(0);
  state.CurrentReading = u"あい";
  GiveCharactersToFireflies(state);
  const TFireflyImages images{40, 30, 36, 20};
  const std::vector<SIZE> charSizes = {{32, 33}, {30, 31}};
  // Firefly 0: DX drawn twice (the first gives 0); firefly 1 at the top of every range.
  TScriptedRandom random({7, 0, 2, 3, 0, 0, 0,  //
                          759, 549, 4, 4, 5, 1, //
                          127, 127});
  // Per firefly: X is drawn over 760 (800 less the body width 40) and Y over 550 with 50 added. DX
  // and DY are drawn over 5 as draw − 2, with a zero DX drawn again. Then come a size step over 6
  // and a pulse over 2. The two blink draws over 128 come once every firefly is placed. Firefly
  // 0's DX draws are 2 (giving 0) and then 3 (giving 1).
  PlaceFirefliesAtRandom(state, images, charSizes);
  EXPECT_EQ(random.Ranges, (std::vector<std::int32_t>{760, 550, 5, 5, 5, 6, 2, //
                                                      760, 550, 5, 5, 6, 2, 128, 128}));
  EXPECT_EQ(state.CharCount, 2);
  EXPECT_EQ(state.Fireflies[0].Ch, u"あ");
  EXPECT_EQ(state.Fireflies[1].Ch, u"い");
  const TMoving &first = state.Fireflies[0];
  EXPECT_EQ(first.X, 7);
  EXPECT_EQ(first.Y, 50);
  EXPECT_EQ(first.DX, 1);
  EXPECT_EQ(first.DY, -2);
  // The size step scales by 0.5 + 0.1 × draw: draw 0 halves the body width 40 to 20 and the
  // character height 33 to 16.5, while draw 5 keeps the 40 and the character width 30 whole.
  EXPECT_FLOAT_EQ(state.BodyW[0], 20.0f);
  EXPECT_FLOAT_EQ(state.CharH[0], 16.5f);
  // A pulse draw of 0 gives −1 and a draw of 1 gives +1.
  EXPECT_EQ(state.Pulse[0], -1);
  const TMoving &second = state.Fireflies[1];
  EXPECT_EQ(second.X, 759);
  EXPECT_EQ(second.Y, 599);
  EXPECT_EQ(second.DX, 2);
  EXPECT_EQ(second.DY, 2);
  EXPECT_FLOAT_EQ(state.BodyW[1], 40.0f);
  EXPECT_FLOAT_EQ(state.CharW[1], 30.0f);
  EXPECT_EQ(state.Pulse[1], 1);
  EXPECT_EQ(state.Brightness, (std::vector<std::int32_t>{127, 255}));
  EXPECT_EQ(state.Brightening, (std::vector<bool>{true, true}));
}

TEST(FireflyStart, APictureAsLargeAsTheScreenStillGivesAPlace) {
  TSaverState state = StateWithProverbs(0);
  state.CurrentReading = u"あ";
  GiveCharactersToFireflies(state);
  TScriptedRandom random;
  random.OtherwiseGive(1);
  // With the picture as large as the screen, X and Y take their lowest values, 0 and 50, so the
  // first draw made is a speed over 5.
  PlaceFirefliesAtRandom(state, {800, 600, 800, 600}, {{32, 32}});
  EXPECT_EQ(state.Fireflies[0].X, 0);
  EXPECT_EQ(state.Fireflies[0].Y, 50);
  EXPECT_EQ(random.Ranges.front(), 5) << "no draw is made from an empty range";
}

TEST(TargetGrid, PlacesRowsOfThirteenCentredByBodyWidth) {
  const TFireflyImages images{40, 30, 36, 20};
  struct Case {
    std::int32_t chars;
    std::int32_t lastX;
    std::int32_t lastY;
  };
  // Full row: (800 - 520) / 2 + 10 = 150 on the left.
  for (const Case c : {Case{1, 390, 70}, Case{13, 630, 70}, Case{14, 390, 150}, Case{26, 630, 150},
                       Case{39, 630, 230}}) {
    SCOPED_TRACE(c.chars);
    TSaverState state = StateWithProverbs(0);
    state.CharCount = c.chars;
    SetTargetGrid(state, images);
    // Each row is centred by its own count. One character gives (800 − 40) / 2 + 10 = 390, a full
    // row of 13 starts at 150, and cells step by the body width 40, so the thirteenth is at 150 +
    // 12 × 40 = 630. Rows step down 80 from 70, and 14 characters put one centred character at 390
    // on the second row.
    EXPECT_EQ(state.TargetX[0], c.chars == 1 ? 390 : 150);
    EXPECT_EQ(state.TargetY[0], 70);
    EXPECT_EQ(state.TargetX.back(), c.lastX);
    EXPECT_EQ(state.TargetY.back(), c.lastY);
  }
}

TEST(TargetGrid, ARowWiderThanTheScreenStartsLeftOfIt) {
  TSaverState state = StateWithProverbs(0);
  state.CharCount = 13;
  SetTargetGrid(state, {70, 30, 36, 20});
  // A body width of 70 makes a row of 13 span 910, wider than the 800 screen. The left edge is not
  // clamped: (800 − 910) / 2 + 10 = −55 + 10 = −45.
  EXPECT_EQ(state.TargetX[0], (800 - 910) / 2 + 10);
  EXPECT_EQ(state.TargetX[0], -45);
}

TEST(Gathering, StartsAtTheExactMillisecondEvenAcrossTheClockWrap) {
  struct Case {
    DWORD turnStart;
    std::int32_t length;
    DWORD now;
    bool due;
  };
  // Elapsed time is now − TurnStart in unsigned 32-bit arithmetic. From 0xFFFFFF00 to 0x100 that
  // is 512 ms, not yet due, while 70000 − 0x100 gives exactly 70000 and is due. A zero or negative
  // length is due at TurnStart itself.
  for (const Case c :
       {Case{1000, 70000, 70999, false}, Case{1000, 70000, 71000, true},
        Case{0xFFFFFF00u, 70000, 0x00000100u, false}, Case{0xFFFFFF00u, 70000, 70000 - 0x100, true},
        Case{5000, 0, 5000, true}, Case{5000, -5000, 5000, true}}) {
    SCOPED_TRACE(c.now);
    TSaverState state = StateWithProverbs(0);
    state.CharCount = 1;
    state.Fireflies[0] = {10, 500, 1, 1, u"あ"};
    state.TargetX = {390};
    state.TargetY = {70};
    state.GatherIndex = -1;
    state.TurnStart = c.turnStart;
    state.SeikaiStartTimeMs = c.length;
    // When due, Gathering turns on and GatherIndex goes from −1 to 0, the first firefly to gather;
    // otherwise both stay unchanged.
    EXPECT_EQ(StartGatheringIfDue(state, c.now), c.due);
    EXPECT_EQ(state.Gathering, c.due);
    EXPECT_EQ(state.GatherIndex, c.due ? 0 : -1);
  }
}

TEST(Gathering, StepTruncatesTowardZero) {
  TSaverState state = StateWithProverbs(0);
  state.TargetX = {100};
  state.TargetY = {100};
  state.Fireflies[0].X = 179; // distance -79
  state.Fireflies[0].Y = 61;  // distance 39
  // The step is the distance to the target divided by 40, truncated toward zero: −79 / 40 gives
  // −1, not −2, and 39 / 40 gives 0, not 1.
  SendFirefly(state, 0);
  EXPECT_EQ(state.Fireflies[0].DX, -1);
  EXPECT_EQ(state.Fireflies[0].DY, 0);
}

TEST(Gathering, LandingIsOneSidedAndWithinFiftyPixels) {
  struct Case {
    std::int32_t y;
    std::int32_t dy;
    bool landed;
  };
  // Target row at 200.
  for (const Case c :
       {Case{149, 1, false}, Case{150, 1, true}, Case{400, 1, true}, Case{251, -1, false},
        Case{250, -1, true}, Case{0, -1, true}, Case{250, 0, true}, Case{251, 0, false}}) {
    SCOPED_TRACE(c.y);
    TSaverState state = StateWithProverbs(0);
    state.GatherIndex = 0;
    state.TargetY = {200};
    state.Fireflies[0].Y = c.y;
    state.Fireflies[0].DY = c.dy;
    // A firefly moving down lands once Y ≥ target − 50, however far below the row it is. One
    // moving up or standing still lands once Y ≤ target + 50, however far above. So 150 and 250
    // land, and 149 and 251 do not.
    EXPECT_EQ(GatheringFireflyLanded(state), c.landed);
  }
}

TEST(Gathering, EachLandingSettlesTheFireflyAndSendsTheNextUntilTheAnswer) {
  TSaverState state = StateWithProverbs(0);
  state.CharCount = 2;
  state.Pulse = {1, -1};
  state.TargetX = {100, 140};
  state.TargetY = {70, 70};
  state.Fireflies[0] = {97, 90, -2, -1, u"あ"};
  state.Fireflies[1] = {540, 470, 1, 1, u"い"};
  state.GatherIndex = 0;
  state.Gathering = true;
  // Firefly 0 snaps onto its target, stops, stops pulsing, and the index moves to 1; false means
  // fireflies remain.
  EXPECT_FALSE(LandGatheringFirefly(state));
  EXPECT_EQ(state.Fireflies[0].X, 100);
  EXPECT_EQ(state.Fireflies[0].Y, 70);
  EXPECT_EQ(state.Fireflies[0].DX, 0);
  EXPECT_EQ(state.Pulse[0], 0);
  EXPECT_EQ(state.GatherIndex, 1);
  // Landing one firefly sends the next: from (540, 470) to (140, 70), −400 / 40 gives −10 on each
  // axis.
  EXPECT_EQ(state.Fireflies[1].DX, -10);
  EXPECT_EQ(state.Fireflies[1].DY, -10);
  // Landing the last firefly returns true, shows the answer and ends the gathering, leaving
  // GatherIndex equal to CharCount.
  EXPECT_TRUE(LandGatheringFirefly(state));
  EXPECT_EQ(state.GatherIndex, 2);
  EXPECT_TRUE(state.AnswerShown);
  EXPECT_FALSE(state.Gathering);
}

TEST(Answer, ComesFromTheTableOrTheAddedProverbs) {
  TSaverState state = StateWithProverbs(2);
  state.CurrentIndex = 170;
  EXPECT_EQ(CurrentAnswer(state), u"Boys, be ambitious!");
  // Numbers above 170 index the added list from 171, so 172 is the second added proverb.
  state.CurrentIndex = 172;
  EXPECT_EQ(CurrentAnswer(state), u"追加1");
}

TEST(Answer, SplitsIntoLinesThatReachTheLimit) {
  // Each byte of the 8-bit text is 10 pixels wide: "a" 10, a kanji 20.
  const TTextWidth width = [](const AnsiString &text) {
    return static_cast<std::int32_t>(text.size()) * 10;
  };
  struct Case {
    std::u16string answer;
    std::array<std::u16string, 3> lines;
  };
  const std::vector<Case> cases = {
      {u"aaaaa", {u"aaaaa", u"", u""}},                      // exactly the limit
      {u"aaaaab", {u"aaaaa", u"b", u""}},                    // a line ends at the limit
      {u"aaaaabbbbb", {u"aaaaa", u"bbbbb", u""}},            // no empty third line
      {u"aa漢aa漢", {u"aa漢a", u"a漢", u""}},                // wider than the limit by one
      {u"aaaaabbbbbccccc", {u"aaaaa", u"bbbbb", u"ccccc"}},  // three full lines
      {u"aaaaabbbbbcccccd", {u"aaaaa", u"bbbbb", u"cccc…"}}, // no fourth line
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(win32::Utf16ToUtf8(c.answer));
    // A line keeps characters while its width stays at or below 50, so "aa漢a" measures 10 + 10 +
    // 20 + 10 = 50 and the next "a" starts line two. Text that would need a fourth line makes the
    // third end in "…", here in place of its fifth c.
    EXPECT_EQ(SplitAnswer(c.answer, 50, width), c.lines);
  }
}

// Widths as the platform's text extent gives them, the sum of each character's advance, with
// advances that differ: a double-byte character 20, "?" 12, "a".."z" 10, a half-width katakana
// 9, a space 4, a control character 0.
std::int32_t CharacterWidths(const AnsiString &text) {
  std::int32_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A lead byte counts as a 20-pixel pair only when its trail byte follows; a lead byte at the
    // very end gets the single-byte widths below.
    if (IsDBCSLeadByte(byte) && i + 1 < text.size()) {
      width += 20;
      ++i;
    } else {
      // Bytes from 0xA1 that are not lead bytes, among them code page 932's half-width katakana,
      // are 9 pixels wide.
      width += byte < 0x20 ? 0 : byte == ' ' ? 4 : byte == '?' ? 12 : byte >= 0xA1 ? 9 : 10;
    }
  }
  return width;
}

TEST(Answer, SplitGivesTheLinesOfTheWholeTextMeasure) {
  TSaverState state;
  FillBuiltInProverbs(state);
  std::vector<std::u16string> answers(state.BuiltInWritten.begin() + 1, state.BuiltInWritten.end());
  const std::u16string smiles = u"\U0001F600\U0001F600\U0001F600";
  answers.insert(answers.end(), {
                                    u"",
                                    u"a",
                                    u"aaaaa\t\t\t",       // a zero-width tail after the limit
                                    u"aaaaa\tb",          // ... that is not all zero-width
                                    u"\t\t\t\t",          // nothing but zero widths
                                    u"ｱｲｳｴｵ ｶｷｸｹｺ",       // half-width katakana and a space
                                    u"a" + smiles + u"b", // pairs, each one "?"
                                    smiles + smiles,      // a line may end inside a pair
                                    std::u16string{0xD800, u'a', 0xDC00, 0xDC00}, // lone halves
                                    std::u16string(400, u'猿') + u"a",
                                });
  // The limits run from below zero, where no character fits, through one letter or one pair, up to
  // a whole screen.
  for (const std::int32_t limit : {-10, 0, 1, 12, 20, 50, 95, 400, 760}) {
    for (const std::u16string &answer : answers) {
      SCOPED_TRACE(win32::Utf16ToUtf8(answer) + " within " + std::to_string(limit));
      EXPECT_EQ(SplitAnswer(answer, limit, CharacterWidths),
                saver_test::SplitAnswerMeasuringWholeTexts(answer, limit, CharacterWidths));
    }
  }
}

std::u16string Repeated(const std::u16string &text, std::size_t times) {
  std::u16string repeated;
  for (std::size_t i = 0; i < times; ++i)
    repeated += text;
  return repeated;
}

TEST(Answer, SplitMeasuresOnlyWhatItsThreeLinesShow) {
  struct Case {
    const char *name;
    std::u16string answer;
    std::int32_t limit;
  };
  const std::vector<Case> cases = {
      {"a million letters", std::u16string(1 << 20, u'a'), 50},
      {"a million kanji on a screen", std::u16string(1 << 20, u'漢'), 760},
      {"a million smiles", Repeated(u"\U0001F600", 1 << 20), 95},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t measuredBytes = 0;
    const TTextWidth counting = [&measuredBytes](const AnsiString &text) {
      measuredBytes += text.size();
      return CharacterWidths(text);
    };
    const auto lines = SplitAnswer(c.answer, c.limit, counting);
    std::size_t shownBytes = 0;
    for (const std::u16string &line : lines)
      shownBytes += WideToAnsi(line).size();
    // The measure never sees more bytes than the three lines hold, so the measuring work does not
    // grow with the answer's length.
    EXPECT_LE(measuredBytes, shownBytes);
    // Past three lines' worth the rest of the answer changes no line, so the old rule, which
    // converts the whole answer (slow for so many smiles), is given only its start.
    EXPECT_EQ(lines, saver_test::SplitAnswerMeasuringWholeTexts(c.answer.substr(0, 4096), c.limit,
                                                                CharacterWidths));
  }
}

TEST(Answer, EndsWhenItsTimeIsUp) {
  TSaverState state;
  state.AnswerTime = 0xFFFFF000u;
  state.SeikaiHyojiTimeMs = 5000;
  // Elapsed time is now − AnswerTime in unsigned arithmetic, so a start near the top of the 32-bit
  // range still ends exactly at 5000 ms after wrapping, and a zero length ends at once.
  EXPECT_FALSE(AnswerTimeOver(state, 0xFFFFF000u + 4999u));
  EXPECT_TRUE(AnswerTimeOver(state, 0xFFFFF000u + 5000u));
  state.SeikaiHyojiTimeMs = 0;
  EXPECT_TRUE(AnswerTimeOver(state, 0xFFFFF000u));
}

} // namespace

// Turns driven frame by frame on the saver form, with the manual clock.
#include "tests/saver/saver_fixture.h"

namespace saver_test {
namespace {

using ProverbTurn = SaverFixture;

TEST_F(ProverbTurn, GathersFromTheExactMillisecondOneLandingPerFrame) {
  // A start time of 1 makes the gathering due 1000 ms after TurnStart, as the passes at 999 and
  // 1000 below show.
  WriteUserFile("Settei.ini", "[SeikaiStartTime]\r\nValue=1\r\n");
  CreateSaver();
  const DWORD turnStart = Form->TurnStart;
  // Frames come every 25 ms; stopping a frame short leaves room to place the next passes at
  // exactly 999 and 1000 ms.
  while (Clock.Now() - turnStart < 1000 - 25) {
    NextFrame();
    ASSERT_FALSE(Form->Gathering);
  }
  // Backdating LastFrameTime by 25 makes a frame due at exactly the clock's time, and at 999 ms
  // the gathering has not begun.
  Form->LastFrameTime = turnStart + 999 - 25;
  Clock.Set(turnStart + 999);
  Pass();
  EXPECT_FALSE(Form->Gathering);
  Form->LastFrameTime = turnStart + 1000 - 25;
  Clock.Set(turnStart + 1000);
  Pass();
  // Firefly 0 may already land in the frame that starts the gathering, so either sign counts.
  EXPECT_TRUE(Form->Gathering || Form->GatherIndex > 0);
  int frames = 1;
  std::int32_t landed = Form->GatherIndex;
  while (!Form->AnswerShown && frames < 40 * MaxCharCount) {
    NextFrame();
    ++frames;
    EXPECT_LE(Form->GatherIndex - landed, 1) << "one landing per frame";
    landed = Form->GatherIndex;
  }
  ASSERT_TRUE(Form->AnswerShown);
  EXPECT_EQ(Form->GatherIndex, Form->CharCount);
  EXPECT_LE(frames, 40 * Form->CharCount);
  // Every landed firefly sits exactly on its grid cell with its pulse stopped.
  for (std::int32_t i = 0; i < Form->CharCount; ++i) {
    EXPECT_EQ(Form->Fireflies[i].X, Form->TargetX[i]);
    EXPECT_EQ(Form->Fireflies[i].Y, Form->TargetY[i]);
    EXPECT_EQ(Form->Pulse[i], 0);
  }
}

TEST_F(ProverbTurn, FireflyZeroCloseToItsRowLandsInTheFrameTheGatheringStarts) {
  WriteUserFile("Settei.ini", "[SeikaiStartTime]\r\nValue=0\r\n");
  // Proverb 1 (seven characters); firefly 0 at y = 20 + 50, on its row at 70, standing still.
  Draws.Then({0, 300, 20, 3, 2});
  CreateSaver();
  ASSERT_EQ(Form->Fireflies[0].Y, 70);
  // With a start time of 0 the first frame starts the gathering, and firefly 0, already on its row
  // at 70, passes the landing check in that same frame.
  NextFrame();
  EXPECT_EQ(Form->GatherIndex, 1);
  EXPECT_EQ(Form->Fireflies[0].X, Form->TargetX[0]);
  EXPECT_EQ(Form->Pulse[0], 0);
}

TEST_F(ProverbTurn, TheAnswerShownForNoTimeStartsTheNextTurnAtTheEndOfItsFrame) {
  WriteUserFile("Settei.ini", "[SeikaiStartTime]\r\nValue=0\r\n[SeikaiHyojiTime]\r\nValue=0\r\n");
  TSeededRandom draws(7);
  CreateSaver();
  const std::int32_t firstProverb = Form->CurrentIndex;
  std::vector<TPVSpriteItem> sprites;
  // Frames run until the proverb changes, keeping only the last frame's sprites; the bound ends
  // the loop if the turn never changes.
  for (int frame = 0; frame < 40 * MaxCharCount && Form->CurrentIndex == firstProverb; ++frame)
    sprites = DrawSceneSprites();
  // The frame that landed the last firefly drew the answer once and began the next turn.
  EXPECT_NE(Form->CurrentIndex, firstProverb);
  EXPECT_FALSE(Form->AnswerShown);
  EXPECT_EQ(Form->GatherIndex, -1);
  EXPECT_EQ(sprites.back().Texture, Form->AnswerTextTex[0].get());
}

TEST_F(ProverbTurn, TextTexturesTakeTheTextsSizeAndAnEmptyTextLeavesThemAlone) {
  CreateSaver();
  TZQTexture *text = Form->AnswerTextTex[2].get();
  TZQTexture *box = Form->AnswerBoxTex[2].get();
  const AnsiString line = win32::Utf8ToCp932("猿も木から落ちる");
  Form->RenderTextToTexture(text, box, line, Form->AnswerWriter.get());
  const UINT width = static_cast<UINT>(Form->AnswerWriter->TextWidth(line));
  EXPECT_EQ(text->Width, width);
  EXPECT_EQ(box->Width, width);
  EXPECT_EQ(box->Height, static_cast<UINT>(Form->AnswerWriter->TextHeight(line)));
  IDirect3DTexture9 *before = text->Texture;
  Form->RenderTextToTexture(text, box, "", Form->AnswerWriter.get());
  // An empty text leaves the texture object and its width as they were.
  EXPECT_EQ(text->Texture, before);
  EXPECT_EQ(text->Width, width);

  Form->AnswerWriter->GetFont()->SetStyle({fsItalic});
  Form->RenderTextToTexture(text, box, line, Form->AnswerWriter.get());
  // Italic text is given extra width of half the width of "a", by integer division, on top of the
  // measured width; the box follows it.
  const UINT extra = static_cast<UINT>(Form->AnswerWriter->TextWidth("a") / 2);
  EXPECT_EQ(text->Width, static_cast<UINT>(Form->AnswerWriter->TextWidth(line)) + extra);
  EXPECT_EQ(box->Width, text->Width);
}

TEST_F(ProverbTurn, BoxesArePurpleAndTextTexturesTransparentWhite) {
  CreateSaver();
  TZQTexture *text = Form->AnswerTextTex[0].get();
  TZQTexture *box = Form->AnswerBoxTex[0].get();
  // A full-width space draws no glyph pixel, so only the fill shows.
  Form->RenderTextToTexture(text, box, win32::Utf8ToCp932("\u3000"), Form->AnswerWriter.get());
  D3DLOCKED_RECT locked{};
  const RECT corner{0, 0, 1, 1};
  ASSERT_EQ(box->LockRect(0, corner, 0, locked), D3D_OK);
  EXPECT_EQ(*static_cast<const std::uint32_t *>(locked.pBits), 0xBB5A28C7u);
  box->UnlockRect();
  ASSERT_EQ(text->LockRect(0, corner, 0, locked), D3D_OK);
  // Where no glyph lands, the text texture holds white with zero alpha.
  EXPECT_EQ(*static_cast<const std::uint32_t *>(locked.pBits), 0x00FFFFFFu);
  text->UnlockRect();
}

} // namespace
} // namespace saver_test
