/*
 * Marks tiles of a render target dirty in three ways: from rectangles, by comparing a row's new
 * pixels with what they held, or all at once. It also merges marks between trackers of the same
 * target. Marks are one byte per tile in a flat vector, row by row, sized by rounding the target
 * up to whole tiles. HandOver gives the window a pointer into that vector.
 */
#include "platform/d3d9/dirty_tiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace d3d9 {

// Sizes round up; for example, 100 x 40 pixels gives 7 columns and 3 rows.
DirtyTiles::DirtyTiles(int width, int height)
    : columns_((width + kSize - 1) / kSize), rows_((height + kSize - 1) / kSize),
      tiles_(std::size_t(columns_) * rows_, 0) {}

void DirtyTiles::MarkRect(const RECT &rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom)
    return;
  // first and end bound the tile columns the rect touches, end exclusive; for example, left 10 and
  // right 40 cover columns 0 to 2. The rect must lie within the target.
  const int first = int(rect.left) / kSize;
  const int end = int(rect.right - 1) / kSize + 1;
  for (int row = int(rect.top) / kSize; row * kSize < rect.bottom; ++row)
    std::fill(tiles_.begin() + At(row, first), tiles_.begin() + At(row, end), std::uint8_t(1));
}

// The whole run is compared first: most rows a draw touches change nowhere or everywhere.
void DirtyTiles::MarkWhereRowChanged(const std::uint32_t *row, int y, int x0, int x1,
                                     const std::uint32_t *before) {
  if (std::memcmp(row + x0, before, std::size_t(x1 - x0) * 4) == 0)
    return;
  // Each span ends at the next tile boundary, and tiles already dirty are skipped without
  // comparing.
  for (int x = x0; x < x1;) {
    const int end = std::min(x1, (x / kSize + 1) * kSize);
    if (!IsDirtyAt(x, y) && std::memcmp(row + x, before + (x - x0), std::size_t(end - x) * 4) != 0)
      MarkAt(x, y);
    x = end;
  }
}

void DirtyTiles::MarkAll() { std::fill(tiles_.begin(), tiles_.end(), std::uint8_t(1)); }

void DirtyTiles::MarkAllClean() { std::fill(tiles_.begin(), tiles_.end(), std::uint8_t(0)); }

bool DirtyTiles::AllDirty(int y, int x0, int x1) const {
  const std::size_t row = At(y / kSize, 0);
  // (x1 - 1) / kSize + 1 is one past the last tile column, so x1 must exceed x0.
  return std::all_of(tiles_.begin() + row + x0 / kSize, tiles_.begin() + row + (x1 - 1) / kSize + 1,
                     [](std::uint8_t tile) { return tile != 0; });
}

// other is indexed by this tracker's size, so both must cover the same target.
void DirtyTiles::Add(const DirtyTiles &other) {
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    tiles_[i] |= other.tiles_[i];
}

void DirtyTiles::TakeFrom(DirtyTiles &other) {
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    tiles_[i] |= std::exchange(other.tiles_[i], 0);
}

win32::ChangedTiles DirtyTiles::HandOver(std::uint64_t since, std::uint64_t picture) const {
  return {tiles_.data(), columns_, since, picture};
}

} // namespace d3d9
