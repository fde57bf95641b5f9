/*
 * Advances the fireflies between frames and places the three quads that draw each one. Each frame,
 * BlinkFireflies and MoveFireflies run over all fireflies, PulseFirefly runs for those still
 * pulsing, and FireflyQuads runs when drawing. All of them work on per-firefly arrays in
 * TSaverState, indexed by firefly number, which must hold at least CharCount entries. Pulsing
 * sizes stay floats so that 1 % steps accumulate, and they are rounded only when quads are placed.
 */
#include "saver/firefly_motion.h"

#include "platform/vcl/system.h"
#include "scene/math_pack.h"

#include <cmath>

namespace {

constexpr std::int32_t BlinkStep = 10;
constexpr std::int32_t WrapMargin = 50;
// The body's bottom edge sits 7 pixels below the character's top, so the two overlap.
constexpr std::int32_t BodyOverlap = 7;
// Each pulse step scales all four sizes by 1 %. Growing from half to full size takes about 70
// steps, since 1.01^70 ≈ 2.0.
constexpr float Shrink = 0.99f;
constexpr float Grow = 1.01f;

void SetSizes(TSaverState &state, std::int32_t i, float bodyW, float bodyH, float charW,
              float charH) {
  state.BodyW[i] = bodyW;
  state.BodyH[i] = bodyH;
  state.CharW[i] = charW;
  state.CharH[i] = charH;
}

void WrapFirefly(TMoving &firefly, std::int32_t screenW, std::int32_t screenH,
                 const TFireflyImages &images) {
  // Leaving more than 50 pixels past the left edge brings the firefly back just beyond the right
  // edge, moving left at 1 or 2, since Random(2) gives 0 or 1. The new X equals the right limit,
  // which the test below does not count as outside.
  if (firefly.X < -WrapMargin) {
    firefly.X = screenW + images.BodyW;
    firefly.DX = -(Random(2) + 1);
  }
  if (firefly.X > screenW + images.BodyW) {
    firefly.X = -WrapMargin;
    firefly.DX = Random(2) + 1;
  }
  if (firefly.Y < -WrapMargin) {
    firefly.Y = screenH + images.BodyH;
    firefly.DY = -(Random(2) + 1);
  }
  if (firefly.Y > screenH + images.BodyH) {
    firefly.Y = -WrapMargin;
    firefly.DY = Random(2) + 1;
  }
}

} // namespace

void BlinkFireflies(TSaverState &state) {
  for (std::int32_t i = 0; i < state.CharCount; ++i) {
    if (state.Brightening[i]) {
      state.Brightness[i] += BlinkStep;
      // For example, rising from 250 gives 260, which is clamped to 255 and turns to falling.
      if (state.Brightness[i] >= 255) {
        state.Brightness[i] = 255;
        state.Brightening[i] = false;
      }
    } else {
      state.Brightness[i] -= BlinkStep;
      if (state.Brightness[i] <= 0) {
        state.Brightness[i] = 0;
        state.Brightening[i] = true;
      }
    }
  }
}

void MoveFireflies(TSaverState &state, const TFireflyImages &images) {
  for (std::int32_t i = 0; i < state.CharCount; ++i) {
    TMoving &firefly = state.Fireflies[i];
    firefly.X += firefly.DX;
    firefly.Y += firefly.DY;
    // GatherIndex is -1 before gathering, so then every firefly wraps. During gathering, the one
    // in flight keeps its straight path to the target.
    if (i != state.GatherIndex)
      WrapFirefly(firefly, state.ScreenW, state.ScreenH, images);
  }
}

void PulseFirefly(TSaverState &state, std::int32_t i, const TFireflyImages &images, SIZE charSize) {
  const float factor = state.Pulse[i] == -1 ? Shrink : Grow;
  SetSizes(state, i, state.BodyW[i] * factor, state.BodyH[i] * factor, state.CharW[i] * factor,
           state.CharH[i] * factor);
  // The body width alone decides the turns; the other sizes follow it.
  if (state.Pulse[i] == 1 && state.BodyW[i] >= images.BodyW) {
    SetSizes(state, i, static_cast<float>(images.BodyW), static_cast<float>(images.BodyH),
             static_cast<float>(charSize.cx), static_cast<float>(charSize.cy));
    state.Pulse[i] = -1;
  }
  if (state.Pulse[i] == -1 && state.BodyW[i] <= images.BodyW / 2.0f) {
    SetSizes(state, i, images.BodyW / 2.0f, images.BodyH / 2.0f, charSize.cx / 2.0f,
             charSize.cy / 2.0f);
    state.Pulse[i] = 1;
  }
}

std::int32_t RoundSize(float size) { return static_cast<std::int32_t>(std::nearbyint(size)); }

std::array<TQuadPlace, 3> FireflyQuads(const TSaverState &state, std::int32_t i,
                                       const TFireflyImages &images, SIZE charSize) {
  const TMoving &firefly = state.Fireflies[i];
  const std::int32_t x = firefly.X;
  const std::int32_t y = firefly.Y;
  const std::int32_t b = state.Brightness[i];
  const DWORD bodyColor = ARGB(255, 255, 255, 255);
  // Glow and character alpha follow the blink brightness, while the body stays opaque.
  const DWORD glowColor = ARGB(b, 255, 255, 255);
  const DWORD charColor = ARGB(b, 255, 0, 0);
  // The body keeps its left edge at natural width while it pulses.
  const std::int32_t bodyX = x + charSize.cx / 2 - images.BodyW / 2;
  // A landed firefly uses natural sizes, with the glow centred on the character.
  if (state.Pulse[i] == 0) {
    return {{{bodyX, y - images.BodyH + BodyOverlap, images.BodyW, images.BodyH, bodyColor},
             {x + charSize.cx / 2 - images.GlowW / 2, y + charSize.cy / 2 - images.GlowH / 2,
              images.GlowW, images.GlowH, glowColor},
             {x, y, charSize.cx, charSize.cy, charColor}}};
  }
  const std::int32_t bodyW = RoundSize(state.BodyW[i]);
  const std::int32_t bodyH = RoundSize(state.BodyH[i]);
  const std::int32_t charW = RoundSize(state.CharW[i]);
  const std::int32_t charH = RoundSize(state.CharH[i]);
  // While pulsing, the glow quad takes the body's current size, centred on the character's current
  // centre, so it shrinks and grows with the body.
  return {{{bodyX, y - bodyH + BodyOverlap, bodyW, bodyH, bodyColor},
           {x + charW / 2 - bodyW / 2, y + charH / 2 - bodyH / 2, bodyW, bodyH, glowColor},
           {x, y, charW, charH, charColor}}};
}
