/*
 * Chooses which parts of a presented picture to send to where the held picture shows, and finds
 * those parts again where the picture is scaled onto its place. RectanglesToSend takes the
 * device's changed tiles only when they count from the held picture's number, lets
 * win32::ChangedRectangles merge them, and, when held pixels are given, skips tiles whose rows
 * match byte for byte. CopyRectangle and PlacedRectangle then work on the QRects it returns. Every
 * pixel is 4 bytes.
 */
#include "platform/vcl/changed_rectangles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vcl {
namespace {

// Whether two pieces of a row differ: eight bytes at a time, so that a tile's row is a few
// instructions the compiler can widen instead of a library call.
bool Differ(const std::uint8_t *one, const std::uint8_t *other, std::size_t bytes) {
  // All XORs are ORed into one word with no exit inside the loop; for 20 bytes the first loop
  // compares two 8-byte words and the second the last 4 bytes.
  std::uint64_t difference = 0;
  std::size_t at = 0;
  for (; at + 8 <= bytes; at += 8) {
    std::uint64_t a;
    std::uint64_t b;
    // Copying into a uint64_t reads bytes at any alignment without breaking aliasing rules.
    std::memcpy(&a, one + at, 8);
    std::memcpy(&b, other + at, 8);
    difference |= a ^ b;
  }
  for (; at < bytes; ++at)
    difference |= one[at] ^ other[at];
  return difference != 0;
}

// Whether the tile at `column` of the tile row `tileRow` of the picture differs from the held
// one, row by row until a row differs.
bool TileDiffers(const std::uint8_t *pixels, int pitch, const HeldPicture &held, int tileRow,
                 int column) {
  constexpr int kTile = win32::ChangedTiles::kSize;
  constexpr std::size_t kTileBytes = kTile * 4;
  // The last tile column may be narrower: with tiles of 16 pixels and a picture 100 wide, column 6
  // starts at byte 384 and compares only 400 − 384 = 16 bytes.
  const std::size_t at = column * kTileBytes;
  const std::size_t bytes =
      std::min(kTileBytes, static_cast<std::size_t>(held.size.width()) * 4 - at);
  const int top = tileRow * kTile;
  // The last tile row is cut at the picture's height in the same way.
  const int bottom = std::min(top + kTile, held.size.height());
  for (int y = top; y < bottom; ++y)
    if (Differ(pixels + static_cast<std::ptrdiff_t>(y) * pitch + at,
               held.pixels + static_cast<std::ptrdiff_t>(y) * held.pitch + at, bytes))
      return true;
  return false;
}

} // namespace

win32::ChangedTiles ChangedSince(const win32::ChangedTiles *changes, std::uint64_t held) {
  // A `since` of 0 never matches, so a held picture without a number never takes the device's
  // tiles.
  if (changes && changes->since != 0 && changes->since == held)
    return *changes;
  return {};
}

std::vector<QRect> RectanglesToSend(const std::uint8_t *pixels, int pitch,
                                    const win32::ChangedTiles *changes, const HeldPicture &held) {
  const auto differs = [&](int tileRow, int column) {
    // Without held pixels every tile counts as differing, so every tile the changes give is sent.
    return !held.pixels || TileDiffers(pixels, pitch, held, tileRow, column);
  };
  std::vector<QRect> rectangles;
  for (const RECT &changed : win32::ChangedRectangles(
           ChangedSince(changes, held.number), held.size.width(), held.size.height(), differs))
    rectangles.push_back(ToQRect(changed));
  return rectangles;
}

QRect ToQRect(const RECT &rectangle) {
  // RECT's right and bottom are exclusive while QRect's corner points are inclusive: RECT {0, 0,
  // 10, 5} becomes a 10 × 5 QRect at the origin.
  return QRect(QPoint(rectangle.left, rectangle.top),
               QPoint(rectangle.right - 1, rectangle.bottom - 1));
}

void CopyRectangle(const std::uint8_t *from, int fromPitch, std::uint8_t *to, int toPitch,
                   const QRect &rectangle) {
  const std::size_t at = static_cast<std::size_t>(rectangle.x()) * 4;
  const std::size_t bytes = static_cast<std::size_t>(rectangle.width()) * 4;
  // bottom() is the last row itself, hence <=.
  for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toPitch + at,
                from + static_cast<std::ptrdiff_t>(y) * fromPitch + at, bytes);
}

QRect PlacedRectangle(const QRect &rectangle, QSize picture, QSize placed) {
  const auto scaled = [](int at, int from, int to) {
    // The product is taken in long long so that it cannot overflow int; the division rounds down.
    return static_cast<int>(static_cast<long long>(at) * to / from);
  };
  // Example: x 10, width 5 of a picture 100 wide placed 200 wide gives left 20 − 1 = 19 and right
  // 32 + 1 = 33, so 14 columns; the margins are clamped to the place.
  const int left = std::max(scaled(rectangle.left(), picture.width(), placed.width()) - 1, 0);
  const int top = std::max(scaled(rectangle.top(), picture.height(), placed.height()) - 1, 0);
  const int right = std::min(
      scaled(rectangle.left() + rectangle.width() + 1, picture.width(), placed.width()) + 1,
      placed.width());
  const int bottom = std::min(
      scaled(rectangle.top() + rectangle.height() + 1, picture.height(), placed.height()) + 1,
      placed.height());
  return QRect(left, top, right - left, bottom - top);
}

} // namespace vcl
