// The tiles of a render target that are dirty: those whose pixels may differ from what they held
// at some earlier moment (the picture last shown, a snapshot), 16 x 16 pixels a tile as the
// window takes them (win32::ChangedTiles), rows of tiles top first. Marks are only ever set
// until the owner starts again from clean, so a tile already dirty needs no more comparing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/window_surface.h"

namespace d3d9 {

class DirtyTiles {
public:
  static constexpr int kSize = win32::ChangedTiles::kSize;

  DirtyTiles() = default;
  // The tiles of a `width` x `height` target, all clean.
  DirtyTiles(int width, int height);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool IsDirty(int row, int column) const { return tiles_[At(row, column)] != 0; }
  // Whether the tile of pixel (x, y) is dirty.
  bool IsDirtyAt(int x, int y) const { return IsDirty(y / kSize, x / kSize); }

  // The tile of pixel (x, y) is dirty.
  void MarkAt(int x, int y) { tiles_[At(y / kSize, x / kSize)] = 1; }
  // The tiles of `rect` (within the target) are dirty.
  void MarkRect(const RECT &rect);
  // Where row `y` changed: the tiles whose pixels in [x0, x1) of `row` (the row's pixels from
  // x = 0) differ from `before` (what those pixels held).
  void MarkWhereRowChanged(const std::uint32_t *row, int y, int x0, int x1,
                           const std::uint32_t *before);
  void MarkAll();
  void MarkAllClean();
  // Whether the tiles of row y's pixels [x0, x1) are all dirty already.
  bool AllDirty(int y, int x0, int x1) const;
  // Every tile that `other` (of the same target) holds dirty is dirty here too.
  void Add(const DirtyTiles &other);
  // Add, and `other` starts again from clean: its marks move here.
  void TakeFrom(DirtyTiles &other);
  // The marks as the window takes them, of picture `picture`, dirty since picture `since`.
  win32::ChangedTiles HandOver(std::uint64_t since, std::uint64_t picture) const;

private:
  std::size_t At(int row, int column) const { return std::size_t(row) * columns_ + column; }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::uint8_t> tiles_;
};

} // namespace d3d9
