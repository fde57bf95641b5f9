// The saver's typical frame, as both the scene and the pixman reference draw it: a full-screen
// background dimmed by its vertex colour, 39 fireflies of three quads each, and three answer
// lines of a box and a text quad each, every quad alpha blended.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;

enum class Picture { Background, Body, Glow, Character, AnswerBox, AnswerText, Count };

struct PictureSize {
  int Width;
  int Height;
};

PictureSize SizeOf(Picture picture);

// Straight (not premultiplied) A8R8G8B8 pixels of a picture, row by row.
std::vector<std::uint32_t> PixelsOf(Picture picture);

struct Quad {
  Picture Source;
  int X;
  int Y;
  std::uint32_t Color; // A8R8G8B8 vertex colour that modulates the picture
};

// In drawing order.
std::vector<Quad> TypicalFrame();

} // namespace bench
