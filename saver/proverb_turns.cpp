/*
 * Runs one proverb turn. It picks a proverb not yet asked in the current cycle, gives each firefly
 * one UTF-16 unit of its reading, scatters the fireflies, and lays out the grid they gather to.
 * Once the gathering delay passes, fireflies fly one at a time, in reading order, to their grid
 * places. When the last one lands, the written answer is split into at most three lines, rendered
 * to textures, and shown until its display time ends. GatherIndex stays -1 until gathering starts.
 */
#include "saver/proverb_turns.h"

#include "platform/vcl/system.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"

#include <algorithm>

namespace {

// The flight speed is the distance divided by 40 in integers, so 130 pixels gives a step of 3 and
// the remainder is dropped.
constexpr std::int32_t FlightMoves = 40;
// A firefly counts as landed once its Y is within 50 pixels of its target on its approach side.
// LandGatheringFirefly then snaps it exactly there.
constexpr std::int32_t LandingReach = 50;
constexpr std::int32_t GridLeftInset = 10;
constexpr std::int32_t GridTop = 70;
constexpr std::int32_t RowGap = 50;
constexpr std::int32_t StartTopMargin = 50;

// Proverb numbers run from 1 over the built-in proverbs, then on over the added ones.
bool IsBuiltIn(std::int32_t number) { return number <= BuiltInProverbCount; }

// The first added proverb, number BuiltInProverbCount + 1, is slot 0 of the added vectors.
std::size_t AddedSlot(std::int32_t number) {
  return static_cast<std::size_t>(number - BuiltInProverbCount - 1);
}

bool IsAsked(const TSaverState &state, std::int32_t number) {
  // Built-in flags are indexed by the proverb number itself, from 1, and added flags by slot.
  return IsBuiltIn(number) ? state.BuiltInUsed[number] : state.AddedUsed[AddedSlot(number)];
}

// ChooseNextProverb marks only unasked numbers, so each count equals its number of set flags.
void MarkAsked(TSaverState &state, std::int32_t number) {
  if (IsBuiltIn(number)) {
    state.BuiltInUsed[number] = true;
    ++state.BuiltInUsedCount;
  } else {
    state.AddedUsed[AddedSlot(number)] = true;
    ++state.AddedUsedCount;
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A surrogate pair is one "?" in code page 932: its low half adds nothing to a text that holds
// the high half before it.
bool EndsSurrogatePair(const WideString &answer, std::size_t unit) {
  return unit > 0 && IsHighSurrogate(answer[unit - 1]) && IsLowSurrogate(answer[unit]);
}

std::int32_t AnswerUnitWidth(const WideString &answer, std::size_t unit,
                             const TTextWidth &textWidth) {
  return textWidth(WideToAnsi(std::u16string_view(&answer[unit], 1)));
}

// Whether the whole answer is at most `limit` wide, given the width of the units before `from`;
// measured on only while it still fits (which only zero widths allow once a line is full).
bool AnswerFitsOneLine(const WideString &answer, std::size_t from, std::int64_t width,
                       std::int32_t limit, const TTextWidth &textWidth) {
  for (std::size_t unit = from; unit < answer.size() && width <= limit; ++unit)
    if (!EndsSurrogatePair(answer, unit))
      width += AnswerUnitWidth(answer, unit, textWidth);
  return width <= limit;
}

void ClearAddedCycle(TSaverState &state) {
  // Only the added flags reset. The built-in ones are left as they are.
  state.AddedUsed.assign(state.AddedUsed.size(), false);
  state.AddedUsedCount = 0;
}

const WideString &ReadingOf(const TSaverState &state, std::int32_t number) {
  return IsBuiltIn(number) ? state.BuiltInReadings[number] : state.AddedReadings[AddedSlot(number)];
}

RECT WholeTexture(const TZQTexture &texture) {
  return {0, 0, static_cast<LONG>(texture.TexWidth), static_cast<LONG>(texture.TexHeight)};
}

// Random(5) - 2 spans -2 to 2. Zero is drawn again, so every firefly starts with a horizontal
// drift.
std::int32_t RandomNonZeroStep() {
  std::int32_t step = 0;
  while (step == 0)
    step = Random(5) - 2;
  return step;
}

} // namespace

void ChooseNextProverb(TSaverState &state) {
  std::int32_t number = 0;
  if (state.OnlyAdded) {
    // This draws again until an unasked number comes up. Because the reset below clears a cycle as
    // soon as it is complete, an unasked number remains for the next call.
    do
      number = Random(state.AddedCount) + BuiltInProverbCount + 1;
    while (IsAsked(state, number));
    MarkAsked(state, number);
    // For example, with 3 added proverbs, the third pick of a cycle clears all added flags.
    if (state.AddedUsedCount == state.AddedCount)
      ClearAddedCycle(state);
  } else {
    do
      number = Random(state.AddedCount + BuiltInProverbCount) + 1;
    while (IsAsked(state, number));
    MarkAsked(state, number);
    // In mixed mode a cycle ends only when every built-in and every added proverb has been asked.
    // Both sets then reset together.
    if (state.BuiltInUsedCount + state.AddedUsedCount == state.AddedCount + BuiltInProverbCount) {
      state.BuiltInUsed.fill(false);
      state.BuiltInUsedCount = 0;
      ClearAddedCycle(state);
    }
  }
  state.CurrentIndex = number;
  state.CurrentReading = ReadingOf(state, number);
}

void GiveCharactersToFireflies(TSaverState &state) {
  // CharCount counts UTF-16 units, and each unit becomes one firefly's character.
  state.CharCount = static_cast<std::int32_t>(state.CurrentReading.size());
  const std::size_t count = state.CurrentReading.size();
  // The Fireflies array only grows, keeping entries from longer earlier readings, while the size
  // arrays are set to exactly the count.
  if (state.Fireflies.size() < count)
    state.Fireflies.resize(count);
  state.BodyW.resize(count);
  state.BodyH.resize(count);
  state.CharW.resize(count);
  state.CharH.resize(count);
  state.Pulse.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    state.Fireflies[i].Ch = state.CurrentReading.substr(i, 1);
}

void PlaceFirefliesAtRandom(TSaverState &state, const TFireflyImages &images,
                            const std::vector<SIZE> &charSizes) {
  for (std::int32_t i = 0; i < state.CharCount; ++i) {
    TMoving &firefly = state.Fireflies[i];
    firefly.X = Random(state.ScreenW - images.BodyW);
    // Y starts 50 pixels down, in a range shortened by the body and glow heights.
    firefly.Y = Random(state.ScreenH - images.BodyH - images.GlowH) + StartTopMargin;
    firefly.DX = RandomNonZeroStep();
    firefly.DY = Random(5) - 2;
    // Random(6) gives 0 to 5, so the scale runs from (0 + 5) * 0.1 = 0.5 to (5 + 5) * 0.1 = 1.0,
    // inside the range PulseFirefly swings over.
    const float scale = static_cast<float>((Random(6) + 5) * 0.1);
    state.BodyW[i] = static_cast<float>(images.BodyW * static_cast<double>(scale));
    state.BodyH[i] = static_cast<float>(images.BodyH * static_cast<double>(scale));
    state.CharW[i] = static_cast<float>(charSizes[i].cx * static_cast<double>(scale));
    state.CharH[i] = static_cast<float>(charSizes[i].cy * static_cast<double>(scale));
    state.Pulse[i] = Random(2) == 0 ? -1 : 1;
  }
  state.Brightness.resize(state.CharCount);
  state.Brightening.resize(state.CharCount);
  for (std::int32_t i = 0; i < state.CharCount; ++i) {
    // Neighbours start in opposite halves of the brightness range.
    state.Brightness[i] = i % 2 == 0 ? Random(128) : Random(128) + 128;
    state.Brightening[i] = true;
  }
}

void SetTargetGrid(TSaverState &state, const TFireflyImages &images) {
  state.TargetX.resize(state.CharCount);
  state.TargetY.resize(state.CharCount);
  for (std::int32_t i = 0; i < state.CharCount; ++i) {
    if (i % CharsPerRow == 0) {
      // Each row is centred on its own count, then shifted 10 right. For example, on a 1024-pixel
      // screen with 32-pixel bodies, a last row of 4 starts at (1024 - 128) / 2 + 10 = 458.
      const std::int32_t inRow = std::min(CharsPerRow, state.CharCount - i);
      const std::int32_t rowLeft = (state.ScreenW - inRow * images.BodyW) / 2;
      state.TargetX[i] = rowLeft + GridLeftInset;
    } else {
      state.TargetX[i] = state.TargetX[i - 1] + images.BodyW;
    }
    // Rows are body height plus 50 apart, and the first sits at Y = 70.
    state.TargetY[i] = (i / CharsPerRow) * (images.BodyH + RowGap) + GridTop;
  }
}

bool StartGatheringIfDue(TSaverState &state, DWORD now) {
  // This fires once per turn, after SeikaiStartTimeMs from TurnStart, and not while gathering or
  // while the answer is shown.
  if (state.Gathering || state.AnswerShown ||
      !TimeHasPassed(state.TurnStart, state.SeikaiStartTimeMs, now))
    return false;
  state.GatherIndex = 0;
  state.Gathering = true;
  SendFirefly(state, 0);
  return true;
}

void SendFirefly(TSaverState &state, std::int32_t k) {
  TMoving &firefly = state.Fireflies[k];
  // On an axis where the firefly is already within 40 pixels of its target, integer division gives
  // it speed 0.
  firefly.DX = (state.TargetX[k] - firefly.X) / FlightMoves;
  firefly.DY = (state.TargetY[k] - firefly.Y) / FlightMoves;
}

bool GatheringFireflyLanded(const TSaverState &state) {
  const std::int32_t j = state.GatherIndex;
  const TMoving &firefly = state.Fireflies[j];
  // Moving down, the firefly lands at 50 pixels above the target or further. Moving up or not at
  // all, it lands at 50 below or less.
  if (firefly.DY > 0)
    return firefly.Y >= state.TargetY[j] - LandingReach;
  return firefly.Y <= state.TargetY[j] + LandingReach;
}

bool LandGatheringFirefly(TSaverState &state) {
  const std::int32_t j = state.GatherIndex;
  TMoving &firefly = state.Fireflies[j];
  firefly.X = state.TargetX[j];
  firefly.Y = state.TargetY[j];
  firefly.DX = 0;
  firefly.DY = 0;
  // Pulse 0 stops the pulsing and makes the drawing use natural sizes.
  state.Pulse[j] = 0;
  ++state.GatherIndex;
  if (state.GatherIndex != state.CharCount) {
    // The next firefly's flight starts from wherever it has drifted to.
    SendFirefly(state, state.GatherIndex);
    return false;
  }
  // Both flags switch together, so StartGatheringIfDue stays off until StartNextProverb begins a
  // new turn.
  state.AnswerShown = true;
  state.Gathering = false;
  return true;
}

const WideString &CurrentAnswer(const TSaverState &state) {
  return IsBuiltIn(state.CurrentIndex) ? state.BuiltInWritten[state.CurrentIndex]
                                       : state.AddedWritten[AddedSlot(state.CurrentIndex)];
}

bool AnswerTimeOver(const TSaverState &state, DWORD now) {
  return TimeHasPassed(state.AnswerTime, state.SeikaiHyojiTimeMs, now);
}

std::array<WideString, AnswerLineCount> SplitAnswer(const WideString &answer, std::int32_t limit,
                                                    const TTextWidth &textWidth) {
  // Widths add up character by character, as the text extent sums the glyphs' advances, so each
  // unit is measured once, alone, and only as far as the three lines reach: a long added answer
  // costs what its lines show, not its whole length.
  std::array<WideString, AnswerLineCount> lines;
  std::size_t next = 0;
  WideString buffer;
  std::int64_t lineWidth = 0;
  std::int64_t answerWidth = 0; // of the answer so far, as one text
  for (std::size_t unit = 0; unit < answer.size(); ++unit) {
    const bool endsPair = EndsSurrogatePair(answer, unit);
    // The low half of a surrogate pair adds no width unless it opens a line. It never counts
    // toward answerWidth.
    const std::int32_t width =
        endsPair && !buffer.empty() ? 0 : AnswerUnitWidth(answer, unit, textWidth);
    answerWidth += endsPair ? 0 : width;
    lineWidth += width;
    buffer += answer[unit];
    // A line ends with the unit that brings it to the limit or past it, that unit included. For
    // example, with a limit of 100 and units 30 wide, a line closes after four units at 120.
    if (lineWidth < limit)
      continue;
    const bool moreFollows = unit + 1 < answer.size();
    // On the third line with text still left, the answer is either returned whole as one line, if
    // it fits after all, or cut short here.
    if (next == AnswerLineCount - 1 && moreFollows) {
      if (AnswerFitsOneLine(answer, unit + 1, answerWidth, limit, textWidth))
        return {answer};
      // No fourth line: the last line shows that the answer goes on.
      buffer.back() = u'\u2026';
      lines[next] = buffer;
      return lines;
    }
    lines[next++] = buffer;
    buffer.clear();
    lineWidth = 0;
  }
  // An answer whose whole width fits comes back as one line, dropping any lines split on the way.
  if (answerWidth <= limit)
    return {answer};
  if (!buffer.empty())
    lines[next] = buffer;
  return lines;
}

void TSayloomLumivaneSaverForm::StartNextProverb() {
  ChooseNextProverb(*this);
  GiveCharactersToFireflies(*this);
  std::vector<SIZE> charSizes;
  for (std::int32_t i = 0; i < CharCount; ++i) {
    // Each character is rendered before the fireflies are placed, because CharSize reads these
    // textures' sizes.
    RenderTextToTexture(CharTex[i].get(), nullptr, WideToAnsi(Fireflies[i].Ch), CharWriter.get());
    charSizes.push_back(CharSize(i));
  }
  const TFireflyImages images = FireflyImages();
  PlaceFirefliesAtRandom(*this, images, charSizes);
  SetTargetGrid(*this, images);
  GatherIndex = -1;
  TurnStart = timeGetTime();
}

void TSayloomLumivaneSaverForm::FireflyArrived() {
  if (!LandGatheringFirefly(*this))
    return;
  TPVTextWriter *writer = AnswerWriter.get();
  static const AnsiString margin = win32::Utf8ToCp932("ああ");
  // The margin is two characters wide. For example, a 1024-pixel screen with 24-pixel characters
  // gives a limit of 1024 - 48 = 976.
  const std::int32_t limit = ScreenW - writer->TextWidth(margin);
  AnswerLines = SplitAnswer(CurrentAnswer(*this), limit,
                            [writer](const AnsiString &text) { return writer->TextWidth(text); });
  // An empty line returns early in RenderTextToTexture and keeps its old texture, which DrawAnswer
  // skips.
  for (std::int32_t k = 0; k < AnswerLineCount; ++k)
    RenderTextToTexture(AnswerTextTex[k].get(), AnswerBoxTex[k].get(), WideToAnsi(AnswerLines[k]),
                        writer);
  // The display time counts from the landing of the last firefly.
  AnswerTime = timeGetTime();
}

void TSayloomLumivaneSaverForm::RenderTextToTexture(TZQTexture *TextTex, TZQTexture *BoxTex,
                                                    const AnsiString &Text, TPVTextWriter *Writer) {
  if (Text.empty())
    return;
  // An italic font leans past the measured width.
  const int extra = Writer->GetFont()->Style().Contains(fsItalic) ? Writer->TextWidth("a") / 2 : 0;
  const UINT width = static_cast<UINT>(Writer->TextWidth(Text) + extra);
  const UINT height = static_cast<UINT>(Writer->TextHeight(Text));
  // Box and text get the same size. The box is filled with a translucent colour, while the text
  // starts fully transparent before the writer draws on it.
  if (BoxTex) {
    BoxTex->SetSize(width, height);
    BoxTex->Fill(WholeTexture(*BoxTex), ARGB(187, 90, 40, 199), false);
  }
  TextTex->SetSize(width, height);
  TextTex->Fill(WholeTexture(*TextTex), ARGB(0, 255, 255, 255), false);
  Writer->DrawText(0, 0, Text, TextTex);
}
