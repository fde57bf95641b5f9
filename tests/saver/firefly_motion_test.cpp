/*
 * Tests the per-frame firefly functions on a hand-built TSaverState. BlinkFireflies steps each
 * brightness; MoveFireflies moves each firefly and wraps it past the screen's edges with a drawn
 * new speed. PulseFirefly grows or shrinks one firefly's sizes, and FireflyQuads places its body,
 * glow and character quads. OneFirefly gives an 800 by 600 screen with one full-size, growing
 * firefly and none in flight; while a TScriptedRandom lives, the draws come from its script.
 */
#include "saver/firefly_motion.h"

#include "tests/saver/scripted_random.h"

#include <gtest/gtest.h>

namespace {

// Body image 40 by 30 and glow image 36 by 20, the natural sizes the landed-firefly test expects.
const TFireflyImages Images{40, 30, 36, 20};

// GatherIndex -1 puts no firefly in flight. The body, at 40 by 30, matches Images, so the firefly
// starts at full size with Pulse 1, growing.
TSaverState OneFirefly(TMoving firefly) {
  TSaverState state;
  state.ScreenW = 800;
  state.ScreenH = 600;
  state.CharCount = 1;
  state.GatherIndex = -1;
  state.Fireflies = {firefly};
  state.Brightness = {100};
  state.Brightening = {true};
  state.Pulse = {1};
  state.BodyW = {40};
  state.BodyH = {30};
  state.CharW = {32};
  state.CharH = {32};
  return state;
}

TEST(FireflyBlink, TurnsAtTheEndsOfTheRange) {
  TSaverState state = OneFirefly({});
  state.CharCount = 2;
  state.Brightness = {250, 5};
  state.Brightening = {true, false};
  // Brightness moves 10 per call and is held at 0 and 255, where its direction turns: 250 rises to
  // 255 and 5 falls to 0, and they then step back to 245 and 10.
  BlinkFireflies(state);
  EXPECT_EQ(state.Brightness, (std::vector<std::int32_t>{255, 0}));
  EXPECT_EQ(state.Brightening, (std::vector<bool>{false, true}));
  BlinkFireflies(state);
  EXPECT_EQ(state.Brightness, (std::vector<std::int32_t>{245, 10}));
}

TEST(FireflyMotion, WrapsAtEachEdgeWithANewSpeedOfOneOrTwo) {
  struct Case {
    const char *name;
    TMoving start;
    std::int32_t draw;
    TMoving end;
  };
  // X runs from -50 to 840 and Y from -50 to 630. A step past either end puts the firefly at the
  // other end and gives that axis a speed of draw + 1 with its sign kept: 839 + 2 = 841 wraps to
  // -50, and draw 1 gives speed 2. Landing exactly on 840 does not wrap.
  const std::vector<Case> cases = {
      {"right edge", {839, 100, 2, 0, u""}, 1, {-50, 100, 2, 0, u""}},
      {"at the right edge", {838, 100, 2, 0, u""}, 0, {840, 100, 2, 0, u""}},
      {"left edge", {-49, 100, -2, 0, u""}, 0, {840, 100, -1, 0, u""}},
      {"bottom edge", {100, 630, 0, 1, u""}, 0, {100, -50, 0, 1, u""}},
      {"top edge", {100, -50, 1, -1, u""}, 1, {101, 630, 1, -2, u""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSaverState state = OneFirefly(c.start);
    TScriptedRandom random({c.draw});
    MoveFireflies(state, Images);
    const TMoving &firefly = state.Fireflies[0];
    EXPECT_EQ(firefly.X, c.end.X);
    EXPECT_EQ(firefly.Y, c.end.Y);
    EXPECT_EQ(firefly.DX, c.end.DX);
    EXPECT_EQ(firefly.DY, c.end.DY);
  }
}

TEST(FireflyMotion, TheFireflyInFlightIsNotWrappedButALandedOneIs) {
  TSaverState state = OneFirefly({-100, 100, -3, 0, u""});
  state.CharCount = 2;
  state.Fireflies.push_back({-60, 70, 0, 0, u""});
  state.GatherIndex = 0;
  TScriptedRandom random({0});
  MoveFireflies(state, Images);
  // The firefly at GatherIndex moves by its speed past -50 without wrapping. The still one at -60
  // already lies past the edge, so it wraps to 840, and draw 0 gives DX -1.
  EXPECT_EQ(state.Fireflies[0].X, -103);
  EXPECT_EQ(state.Fireflies[1].X, 840);
  EXPECT_EQ(state.Fireflies[1].DX, -1);
}

// Calls PulseFirefly until Pulse[0] changes, counting the calls.
int FramesUntilPulseTurns(TSaverState &state) {
  const std::int32_t direction = state.Pulse[0];
  int frames = 0;
  while (state.Pulse[0] == direction) {
    PulseFirefly(state, 0, Images, {32, 32});
    ++frames;
  }
  return frames;
}

// Grows from half size, 20 by 15, to exactly twice that in 70 frames, as 1.01 per frame gives:
// 1.01^69 is about 1.99 and 1.01^70 about 2.007, and the end is held at full size. It then shrinks
// back to exactly the start in 69.
TEST(FireflyPulse, GrowsForSeventyFramesAndShrinksForSixtyNine) {
  TSaverState state = OneFirefly({});
  state.BodyW = {20};
  state.BodyH = {15};
  state.CharW = {16};
  state.CharH = {16};
  EXPECT_EQ(FramesUntilPulseTurns(state), 70);
  EXPECT_FLOAT_EQ(state.BodyW[0], 40);
  EXPECT_FLOAT_EQ(state.CharH[0], 32);
  EXPECT_EQ(FramesUntilPulseTurns(state), 69);
  EXPECT_FLOAT_EQ(state.BodyW[0], 20);
  EXPECT_FLOAT_EQ(state.BodyH[0], 15);
  EXPECT_FLOAT_EQ(state.CharW[0], 16);
}

TEST(FireflyPulse, TurnsInTheFirstFrameFromEitherEnd) {
  TSaverState state = OneFirefly({});
  EXPECT_EQ(FramesUntilPulseTurns(state), 1); // full size, growing
  state.BodyW = {20};
  state.Pulse = {-1};
  EXPECT_EQ(FramesUntilPulseTurns(state), 1); // half size, shrinking
}

// Sizes round half to even: 13.5 gives 14 and 12.5 gives 12. Body X uses the natural character
// width, 30 / 2 = 15, and the body image width, 40 / 2 = 20. The glow is centred on the drawn
// character (21 / 2 = 10, 15 / 2 = 7) at the body's drawn size (halves 7 and 6). Brightness 80 is
// alpha 0x50.
TEST(FireflyQuads, PulsingSizesRoundHalvesToEven) {
  TSaverState state = OneFirefly({100, 200, 1, 1, u""});
  state.BodyW = {13.5f};
  state.BodyH = {12.5f};
  state.CharW = {21.0f};
  state.CharH = {15.0f};
  state.Brightness = {80};
  const auto quads = FireflyQuads(state, 0, Images, {30, 32});
  const TQuadPlace &body = quads[fqBody];
  EXPECT_EQ(body.X, 100 + 15 - 20);
  EXPECT_EQ(body.Y, 200 - 12 + 7);
  EXPECT_EQ(body.W, 14);
  EXPECT_EQ(body.H, 12);
  EXPECT_EQ(body.Color, 0xFFFFFFFFu);
  const TQuadPlace &glow = quads[fqGlow];
  EXPECT_EQ(glow.X, 100 + 10 - 7);
  EXPECT_EQ(glow.Y, 200 + 7 - 6);
  EXPECT_EQ(glow.W, 14);
  EXPECT_EQ(glow.H, 12);
  EXPECT_EQ(glow.Color, 0x50FFFFFFu);
  const TQuadPlace &character = quads[fqCharacter];
  EXPECT_EQ(character.X, 100);
  EXPECT_EQ(character.Y, 200);
  EXPECT_EQ(character.W, 21);
  EXPECT_EQ(character.H, 15);
  EXPECT_EQ(character.Color, 0x50FF0000u);
}

TEST(FireflyQuads, ALandedFireflyIsDrawnAtNaturalSize) {
  // Pulse 0 draws natural sizes: the body image 40 by 30, the glow image 36 by 20, and the
  // character size passed in, 30 by 32. Brightness 255 makes the character opaque red.
  TSaverState state = OneFirefly({150, 70, 0, 0, u""});
  state.Pulse = {0};
  state.Brightness = {255};
  const auto quads = FireflyQuads(state, 0, Images, {30, 32});
  EXPECT_EQ(quads[fqBody].X, 150 + 15 - 20);
  EXPECT_EQ(quads[fqBody].Y, 70 - 30 + 7); // spans y - BH + 7 to y + 7
  EXPECT_EQ(quads[fqBody].W, 40);
  EXPECT_EQ(quads[fqBody].H, 30);
  EXPECT_EQ(quads[fqGlow].X, 150 + 15 - 18);
  EXPECT_EQ(quads[fqGlow].Y, 70 + 16 - 10);
  EXPECT_EQ(quads[fqGlow].W, 36);
  EXPECT_EQ(quads[fqGlow].H, 20);
  EXPECT_EQ(quads[fqCharacter].W, 30);
  EXPECT_EQ(quads[fqCharacter].H, 32);
  EXPECT_EQ(quads[fqCharacter].Color, 0xFFFF0000u);
}

} // namespace
