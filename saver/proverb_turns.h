// One proverb per turn: the choice without repeats in a cycle, the fireflies' random start and
// their places in rows of 13, the gathering one firefly at a time, and the answer's lines.
#pragma once

#include "saver/saver_state.h"

#include <functional>
#include <vector>

constexpr std::int32_t CharsPerRow = 13;

// The natural sizes of the firefly body and glow pictures, which set the layout.
struct TFireflyImages {
  std::int32_t BodyW = 0;
  std::int32_t BodyH = 0;
  std::int32_t GlowW = 0;
  std::int32_t GlowH = 0;
};

// Picks a proverb not yet asked in this cycle into CurrentIndex and CurrentReading, and starts a
// new cycle in the same call when it was the last one.
void ChooseNextProverb(TSaverState &state);
// CharCount and one character of CurrentReading per firefly.
void GiveCharactersToFireflies(TSaverState &state);
// Random place, speed, size, pulse direction and blink phase of every firefly; `charSizes` holds
// the natural size of each firefly's character.
void PlaceFirefliesAtRandom(TSaverState &state, const TFireflyImages &images,
                            const std::vector<SIZE> &charSizes);
// Where each firefly lands: rows of 13 centred on the screen, one body width apart.
void SetTargetGrid(TSaverState &state, const TFireflyImages &images);

// Starts the gathering when the turn's drifting time is up; true when it started.
bool StartGatheringIfDue(TSaverState &state, DWORD now);
// Gives firefly k the step that brings it to its place in 40 moves.
void SendFirefly(TSaverState &state, std::int32_t k);
// Whether the firefly now flying has reached its row (one-sided, so passing it counts).
bool GatheringFireflyLanded(const TSaverState &state);
// Puts the flying firefly on its place and sends the next one; true when it was the last, and
// the answer is to be shown.
bool LandGatheringFirefly(TSaverState &state);
const WideString &CurrentAnswer(const TSaverState &state);
bool AnswerTimeOver(const TSaverState &state, DWORD now);

using TTextWidth = std::function<std::int32_t(const AnsiString &)>;
// Splits an answer into at most three lines, each but the last at least `limit` wide. An answer
// that would need a fourth line ends its third line with "…" in place of its last character.
// `textWidth` is given one character at a time: a text's width is the sum of its characters'.
std::array<WideString, AnswerLineCount> SplitAnswer(const WideString &answer, std::int32_t limit,
                                                    const TTextWidth &textWidth);
