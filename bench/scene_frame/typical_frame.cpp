/*
 * SizeOf, PixelsOf and TypicalFrame generate the benchmark's pictures and frame entirely from
 * arithmetic, with no random source, so every call returns the same data. SizeOf fixes each
 * picture's dimensions, PixelsOf fills a buffer of exactly that size, and TypicalFrame lists the
 * quads that refer to those pictures. Both drawers index arrays by Picture, from 0 up to Count.
 */
#include "bench/scene_frame/typical_frame.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

constexpr int FireflyCount = 39;
constexpr int AnswerLines = 3;

// Each argument is expected to be in 0..255. Nothing is masked, so a larger value would spill into
// the next channel.
std::uint32_t Pack(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Alpha falling off from the centre, as the body and glow pictures do.
std::uint32_t Spot(int x, int y, int size, int r, int g, int b) {
  // dx and dy measure the pixel centre's offset from the picture centre as a fraction of its size,
  // and alpha falls linearly to zero at half the size away. For size 40 and pixel (19, 19), the
  // distance is about 0.0177, fall is about 0.965 and alpha is 246. The corners are clamped to 0.
  const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
  const double fall = std::clamp(1.0 - 2.0 * std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
  return Pack(static_cast<int>(255 * fall), r, g, b);
}

// Text-like coverage: strokes of full alpha over a transparent ground.
std::uint32_t Strokes(int x, int y) {
  // Ink is diagonal bands every fourth step plus short vertical bars. The transparent ground keeps
  // white colour channels, so only its alpha differs from ink.
  const bool ink = (x / 3 + y / 5) % 4 == 0 || (x % 11 < 2 && y % 7 > 1);
  return ink ? Pack(255, 255, 255, 255) : Pack(0, 255, 255, 255);
}

} // namespace

PictureSize SizeOf(Picture picture) {
  switch (picture) {
  case Picture::Background:
    return {ScreenWidth, ScreenHeight};
  case Picture::Body:
    return {40, 40};
  case Picture::Glow:
    return {64, 64};
  case Picture::Character:
    return {32, 32};
  case Picture::AnswerBox:
  case Picture::AnswerText:
  case Picture::Count:
    break;
  }
  // The answer box and answer text, along with Count, share the 700 x 50 size.
  return {700, 50};
}

std::vector<std::uint32_t> PixelsOf(Picture picture) {
  const PictureSize size = SizeOf(picture);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.Width) * size.Height);
  for (int y = 0; y < size.Height; ++y) {
    for (int x = 0; x < size.Width; ++x) {
      std::uint32_t &pixel = pixels[static_cast<std::size_t>(y) * size.Width + x];
      switch (picture) {
      case Picture::Background:
        // Red runs 0..59 across, green 20..59 down, and blue 60..123. For x = 799, red is 799 * 60
        // / 800 = 59.
        pixel = Pack(255, x * 60 / ScreenWidth, 20 + y * 40 / ScreenHeight, 60 + (x ^ y) % 64);
        break;
      case Picture::Body:
        pixel = Spot(x, y, size.Width, 255, 255, 160);
        break;
      case Picture::Glow:
        pixel = Spot(x, y, size.Width, 160, 255, 120);
        break;
      case Picture::Character:
      case Picture::AnswerText:
        pixel = Strokes(x, y);
        break;
      case Picture::AnswerBox:
      case Picture::Count:
        pixel = Pack(160, 0, 0, 64);
        break;
      }
    }
  }
  return pixels;
}

std::vector<Quad> TypicalFrame() {
  std::vector<Quad> quads;
  quads.push_back({Picture::Background, 0, 0, Pack(102, 255, 255, 255)});
  for (int i = 0; i < FireflyCount; ++i) {
    // Spread over the screen, some partly off its edges, each blinking at its own phase.
    const int x = (i * 97) % (ScreenWidth + 40) - 40;
    const int y = (i * 61) % (ScreenHeight + 40) - 40;
    const int blink = 96 + (i * 37) % 160;
    // The glow sits 12 pixels up and left, centring the 64-pixel glow on the 40-pixel body, since
    // (64 - 40) / 2 = 12. The 32-pixel character at +4 is centred the same way.
    quads.push_back({Picture::Glow, x - 12, y - 12, Pack(blink, 255, 255, 255)});
    quads.push_back({Picture::Body, x, y, Pack(blink, 255, 255, 255)});
    quads.push_back({Picture::Character, x + 4, y + 4, Pack(255, 255, 255, 255)});
  }
  for (int line = 0; line < AnswerLines; ++line) {
    // The lines sit at y 200, 270 and 340. Each text quad follows its box, so it is drawn over it.
    const int y = 200 + line * 70;
    quads.push_back({Picture::AnswerBox, 50, y, Pack(255, 255, 255, 255)});
    quads.push_back({Picture::AnswerText, 50, y, Pack(255, 255, 255, 255)});
  }
  return quads;
}

} // namespace bench
