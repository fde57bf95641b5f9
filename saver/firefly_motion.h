// The fireflies between frames: blinking, drifting with wrap-around at the screen's edges,
// pulsing in size, and the screen rectangles of the three quads that draw each of them.
#pragma once

#include "saver/proverb_turns.h"
#include "saver/saver_state.h"

#include <array>

// Brightness rises or falls by 10 per frame between 0 and 255.
void BlinkFireflies(TSaverState &state);
// Every firefly moves one step; all but the one flying to its place come back from the opposite
// edge when they leave the screen, at a new speed of 1 or 2 along that axis.
void MoveFireflies(TSaverState &state, const TFireflyImages &images);
// One pulse step of a firefly that has not landed: sizes swing between half and full natural size.
void PulseFirefly(TSaverState &state, std::int32_t i, const TFireflyImages &images, SIZE charSize);

// One queued quad: a screen rectangle and the colour that multiplies its texture.
struct TQuadPlace {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t W = 0;
  std::int32_t H = 0;
  DWORD Color = 0;
};

enum TFireflyQuad { fqBody = 0, fqGlow = 1, fqCharacter = 2 };

// Body, glow and character of firefly i, at its pulsing sizes or, once landed, its natural ones.
std::array<TQuadPlace, 3> FireflyQuads(const TSaverState &state, std::int32_t i,
                                       const TFireflyImages &images, SIZE charSize);

// Nearest whole pixel of a stored size, halves to the even neighbour.
std::int32_t RoundSize(float size);
