/*
 * Tests what the saver queues and draws each frame. The sprite tests read the list that
 * DrawSceneSprites returns: the dimmed background first, then the music title when music is on,
 * then a body, glow and character quad for each firefly in turn, and last the box and text of each
 * shown answer line. Settings are written to Settei.ini before CreateSaver, and scripted or seeded
 * draws fix where the fireflies start. The last test renders real frames and compares the back
 * buffer with stored golden images, within a small per-channel tolerance.
 */
#include "saver/saver_form.h"

#include "saver/firefly_motion.h"

#include "tests/saver/saver_fixture.h"
#include "tests/support/golden.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace saver_test {
namespace {

using FireflyDrawing = SaverFixture;

// Where and how one sprite should be drawn: its texture, top-left corner, size and vertex colour.
struct ExpectedQuad {
  TZQTexture *texture;
  float x, y, w, h;
  D3DCOLOR color;
};

// Every quad has blend mode 2, no linear filtering and Z 0. Its four vertices run top-left,
// top-right, bottom-left, bottom-right, with positions from 0 to the size, texture coordinates up
// to the texture's U and V, and one colour for all.
void ExpectQuad(const TPVSpriteItem &sprite, const ExpectedQuad &expected) {
  EXPECT_EQ(sprite.Texture, expected.texture);
  EXPECT_EQ(sprite.BlendMode, 2);
  EXPECT_FALSE(sprite.LinearFilter);
  EXPECT_EQ(sprite.Z, 0.0f);
  EXPECT_EQ(sprite.X, expected.x);
  EXPECT_EQ(sprite.Y, expected.y);
  const float u = expected.texture->U;
  const float v = expected.texture->V;
  const std::array<std::array<float, 4>, 4> corners = {
      {{0, 0, 0, 0}, {expected.w, 0, u, 0}, {0, expected.h, 0, v}, {expected.w, expected.h, u, v}}};
  for (std::size_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(sprite.Vertices[c].X, corners[c][0]);
    EXPECT_EQ(sprite.Vertices[c].Y, corners[c][1]);
    EXPECT_EQ(sprite.Vertices[c].U, corners[c][2]);
    EXPECT_EQ(sprite.Vertices[c].V, corners[c][3]);
    EXPECT_EQ(sprite.Vertices[c].Color, expected.color);
  }
}

// The first turn asks proverb 1, おににかなぼう; firefly 0 starts at (100, 200) at half size,
// growing, moving (1, 0); every other draw gives 0.
void ScriptFirstTurn(TScriptedRandom &draws) { draws.Then({0, 100, 150, 3, 2, 0, 1}); }

TEST_F(FireflyDrawing, QueuesBackgroundThenBodyGlowAndCharacterOfEachFirefly) {
  ScriptFirstTurn(Draws);
  CreateSaver();
  // One firefly per character of the seven-kana reading.
  ASSERT_EQ(Form->CharCount, 7);
  const std::vector<TPVSpriteItem> sprites = DrawSceneSprites();
  ASSERT_EQ(sprites.size(), 1u + 3u * 7u) << "no music title while music is off";
  // The background covers the 800 by 600 screen with alpha 0x66.
  ExpectQuad(sprites[0], {Form->BackgroundTex.get(), 0, 0, 800, 600, 0x66FFFFFF});

  const float cw = static_cast<float>(Form->CharTex[0]->Width);
  const float ch = static_cast<float>(Form->CharTex[0]->Height);
  // After one frame the half-size firefly has grown by 1.01, so each drawn size is the natural
  // size times 0.5 times 1.01, rounded.
  const std::int32_t bodyW = RoundSize(BodyWidth * 0.5f * 1.01f);
  const std::int32_t bodyH = RoundSize(BodyHeight * 0.5f * 1.01f);
  const std::int32_t charW = RoundSize(cw * 0.5f * 1.01f);
  const std::int32_t charH = RoundSize(ch * 0.5f * 1.01f);
  const float x = 101; // moved one step
  const float y = 200;
  // The body is centred on the character using the natural character and body widths, and its
  // bottom sits 7 below the character's top. The glow below is centred on the drawn character at
  // the body's drawn size.
  ExpectQuad(sprites[1],
             {Form->BodyTex.get(), x + static_cast<int>(cw) / 2 - BodyWidth / 2, y - bodyH + 7,
              static_cast<float>(bodyW), static_cast<float>(bodyH), 0xFFFFFFFF});
  // Brightness 0 brightens by 10 in the frame.
  ExpectQuad(sprites[2], {Form->GlowTex.get(), x + charW / 2 - bodyW / 2, y + charH / 2 - bodyH / 2,
                          static_cast<float>(bodyW), static_cast<float>(bodyH), 0x0AFFFFFF});
  // The character keeps the firefly's position and drawn size and is red with the glow's alpha.
  ExpectQuad(sprites[3], {Form->CharTex[0].get(), x, y, static_cast<float>(charW),
                          static_cast<float>(charH), 0x0AFF0000});
  // The next firefly's three quads follow at 4 to 6.
  EXPECT_EQ(sprites[4].Texture, Form->BodyTex.get());
  EXPECT_EQ(sprites[6].Texture, Form->CharTex[1].get());
}

TEST_F(FireflyDrawing, ShowsTheMusicTitleWhileMusicIsOn) {
  WriteUserFile("Settei.ini", "[BGM]\r\nMusic=1\r\n");
  CreateSaver();
  const std::vector<TPVSpriteItem> sprites = DrawSceneSprites();
  // The title adds one sprite to the background and the three per firefly.
  ASSERT_EQ(sprites.size(), 2u + 3u * static_cast<std::size_t>(Form->CharCount));
  TZQTexture *title = Form->MusicTitleTex.get();
  ASSERT_GT(title->Width, 0u);
  // The title sits 5 pixels from the left and bottom edges, at its texture's own size.
  ExpectQuad(sprites[1],
             {title, 5, static_cast<float>(600 - static_cast<int>(title->Height) - 5),
              static_cast<float>(title->Width), static_cast<float>(title->Height), 0xBBFFFF00});
}

TEST_F(FireflyDrawing, CentresTheAnswerLinesWithTheirBoxes) {
  WriteUserFile("Settei.ini", "[SeikaiStartTime]\r\nValue=0\r\n");
  CreateSaver();
  // A result below the limit 40 * 7 + 1 = 281 means the answer showed in time.
  ASSERT_LT(FramesUntil([&] { return Form->AnswerShown; }, 40 * 7 + 1), 40 * 7 + 1);
  ASSERT_EQ(Form->AnswerLines[0], u"鬼に金棒");
  ASSERT_TRUE(Form->AnswerLines[1].empty());
  const std::vector<TPVSpriteItem> sprites = DrawSceneSprites();
  ASSERT_EQ(sprites.size(), 1u + 3u * 7u + 2u) << "one line: its box and its text";
  TZQTexture *box = Form->AnswerBoxTex[0].get();
  TZQTexture *text = Form->AnswerTextTex[0].get();
  EXPECT_EQ(box->Width, text->Width);
  EXPECT_EQ(box->Height, text->Height);
  const int w = static_cast<int>(box->Width);
  const int h = static_cast<int>(box->Height);
  // Box and text share one centred place. For a 200 by 30 box, x = (800 - 200) / 2 = 300 and top =
  // (600 - 45) / 2 = 277, with 15 added to the height before centring.
  const float top = static_cast<float>((600 - (h + 15)) / 2);
  ExpectQuad(sprites[22], {box, static_cast<float>((800 - w) / 2), top, static_cast<float>(w),
                           static_cast<float>(h), 0xBBFFFFFF});
  ExpectQuad(sprites[23], {text, static_cast<float>((800 - w) / 2), top, static_cast<float>(w),
                           static_cast<float>(h), 0xBB00FF00});
}

// Rounding in the layered blends may move a channel by a few steps; a misplaced or wrongly
// coloured quad moves it by far more.
constexpr int ChannelTolerance = 3;

QImage Frame(const std::vector<std::uint32_t> &pixels, int width, int height) {
  QImage frame(width, height, QImage::Format_RGB32);
  // Pixels are row-major, y * width + x. The alpha byte is forced to FF, so the back buffer's
  // alpha plays no part in the comparison.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame.setPixel(x, y, pixels[static_cast<std::size_t>(y) * width + x] | 0xFF000000u);
  return frame;
}

TEST_F(FireflyDrawing, DrawsFirefliesOverTheDimmedBackgroundAndThenTheAnswer) {
  WriteUserFile("Settei.ini", "[SeikaiStartTime]\r\nValue=2\r\n");
  // The fixed seed makes the drifting frame the same on every run.
  TSeededRandom draws(20261216);
  CreateSaver();
  for (int frame = 0; frame < 30; ++frame)
    NextFrame();
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels = BackBufferPixels(width, height);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  EXPECT_EQ(
      support::CompareWithGolden("saver/drifting", Frame(pixels, width, height), ChannelTolerance),
      "");

  // Waits up to 80 + 40 * 24 frames for the answer, then draws one more frame before reading the
  // back buffer again.
  FramesUntil([&] { return Form->AnswerShown; }, 80 + 40 * 24);
  ASSERT_TRUE(Form->AnswerShown);
  NextFrame();
  pixels = BackBufferPixels(width, height);
  // An empty result means the frame matched the golden image within the tolerance.
  EXPECT_EQ(
      support::CompareWithGolden("saver/answer", Frame(pixels, width, height), ChannelTolerance),
      "");
}

} // namespace
} // namespace saver_test
