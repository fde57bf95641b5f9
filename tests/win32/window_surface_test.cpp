#include "platform/win32/window_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Rectangle = std::tuple<LONG, LONG, LONG, LONG>; // left, top, right, bottom

std::vector<Rectangle> Rectangles(const std::vector<RECT> &rectangles) {
  std::vector<Rectangle> held;
  for (const RECT &r : rectangles)
    held.emplace_back(r.left, r.top, r.right, r.bottom);
  return held;
}

struct TilesCase {
  const char *name;
  int width;
  int height;
  // One flag a tile, rows of tiles top first; none: the picture came without flags.
  std::vector<std::uint8_t> flags;
  std::vector<Rectangle> rectangles;
};

// Pictures of 3 x 2 tiles (48 x 32) or of 3 x 3 tiles whose last column and row are cut
// (40 x 36).
const TilesCase kTilesCases[] = {
    {"no flags: the whole picture", 40, 36, {}, {{0, 0, 40, 36}}},
    {"all flagged: one rectangle", 40, 36, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {{0, 0, 40, 36}}},
    {"none flagged", 48, 32, {0, 0, 0, 0, 0, 0}, {}},
    {"a run under one of the same columns lengthens it",
     48,
     32,
     {0, 1, 1, 0, 1, 1},
     {{16, 0, 48, 32}}},
    {"separate columns stay apart", 48, 32, {1, 0, 1, 1, 0, 1}, {{0, 0, 16, 32}, {32, 0, 48, 32}}},
    {"a run under a longer one starts its own",
     48,
     32,
     {1, 1, 0, 1, 0, 0},
     {{0, 0, 32, 16}, {0, 16, 16, 32}}},
    {"a run that ends where the one above ends starts its own",
     48,
     32,
     {1, 1, 0, 0, 1, 0},
     {{0, 0, 32, 16}, {16, 16, 32, 32}}},
    {"a row between breaks the merging",
     40,
     36,
     {1, 0, 0, 0, 0, 0, 1, 0, 0},
     {{0, 0, 16, 16}, {0, 32, 16, 36}}},
    {"the last column and row are cut to the picture",
     40,
     36,
     {0, 0, 1, 0, 0, 1, 0, 1, 1},
     {{32, 0, 40, 32}, {16, 32, 40, 36}}},
};

TEST(ChangedRectangles, CoverTheChangedTilesMergingRunsDownTheSameColumns) {
  for (const TilesCase &test : kTilesCases) {
    SCOPED_TRACE(test.name);
    const win32::ChangedTiles changes{test.flags.empty() ? nullptr : test.flags.data(), 3, 1, 2};
    EXPECT_EQ(Rectangles(win32::ChangedRectangles(changes, test.width, test.height)),
              test.rectangles);
  }
}

// Only flagged tiles are asked about, and a tile that does not differ after all splits its run.
TEST(ChangedRectangles, LeaveOutFlaggedTilesThatDoNotDiffer) {
  const std::vector<std::uint8_t> flags{1, 1, 1, 0, 0, 1};
  const win32::ChangedTiles changes{flags.data(), 3, 1, 2};
  std::vector<std::string> asked;
  const auto differs = [&](int tileRow, int column) {
    asked.push_back(std::to_string(tileRow) + "," + std::to_string(column));
    return !(tileRow == 0 && column == 1);
  };
  EXPECT_EQ(Rectangles(win32::ChangedRectangles(changes, 48, 32, differs)),
            (std::vector<Rectangle>{{0, 0, 16, 16}, {32, 0, 48, 32}}));
  EXPECT_EQ(asked, (std::vector<std::string>{"0,0", "0,1", "0,2", "1,2"}));
}

} // namespace
