// How a device presents into a window of this program. A window that can show pictures
// (a form of the VCL layer) registers a surface under its handle; the Direct3D stand-in finds it
// by the device window's handle. A handle with no surface (a test device with no window) simply
// shows nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/windows_types.h"

namespace win32 {

// Which 16 x 16 tiles of a picture may differ from an earlier picture of the same source: one
// flag per tile, rows of tiles top first; a tile without its flag holds the same pixels as in
// picture `since`. Pictures are numbered across all sources (0 is none), so a window knows
// whether `since` is the picture it holds.
struct ChangedTiles {
  static constexpr int kSize = 16;
  const std::uint8_t *flags = nullptr;
  int columns = 0;
  std::uint64_t since = 0;
  std::uint64_t picture = 0;
};

// Calls `run(tileRow, first, end)` for each run [first, end) of neighbouring tiles in a row of
// `columns` tiles for which `flagged(tileRow, column)` holds, rows top first. `flagged` is asked
// once a tile, left to right, and each run is handed over as soon as it ends.
template <class Flagged, class Run>
void ForEachTileRun(int columns, int rows, Flagged &&flagged, Run &&run) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns;) {
      if (!flagged(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      while (++column < columns && flagged(row, column)) {
      }
      run(row, first, column);
      // The tile that ended the run is known not to hold.
      ++column;
    }
  }
}

// The rectangles of a `width` x `height` picture that cover its changed tiles (every tile when
// `changes` has no flags) for which `differs(tileRow, column)` also holds: each row's runs of
// such tiles, a run lengthening the rectangle right above it when that spans the same columns.
// The last column and row of tiles are cut to the picture. Ordered by their top rows, then left
// to right; `differs` is asked once a flagged tile, as ForEachTileRun asks.
template <class Differs>
std::vector<RECT> ChangedRectangles(const ChangedTiles &changes, int width, int height,
                                    Differs &&differs) {
  constexpr int kTile = ChangedTiles::kSize;
  const int columns = (width + kTile - 1) / kTile;
  const int rows = (height + kTile - 1) / kTile;
  std::vector<RECT> rectangles;
  // By the column a rectangle starts at, the last one started there: it takes the next run
  // when it ends right above it, at the same columns.
  std::vector<std::size_t> startedAt(static_cast<std::size_t>(columns), 0);
  const auto changed = [&](int tileRow, int column) {
    return (!changes.flags || changes.flags[tileRow * changes.columns + column]) &&
           differs(tileRow, column);
  };
  ForEachTileRun(columns, rows, changed, [&](int tileRow, int first, int end) {
    const RECT run{first * kTile, tileRow * kTile, std::min(end * kTile, width),
                   std::min((tileRow + 1) * kTile, height)};
    std::size_t &started = startedAt[static_cast<std::size_t>(first)];
    if (started < rectangles.size()) {
      RECT &above = rectangles[started];
      if (above.left == run.left && above.right == run.right && above.bottom == run.top) {
        above.bottom = run.bottom;
        return;
      }
    }
    started = rectangles.size();
    rectangles.push_back(run);
  });
  return rectangles;
}

// The rectangles of a `width` x `height` picture that cover its changed tiles.
std::vector<RECT> ChangedRectangles(const ChangedTiles &changes, int width, int height);

class WindowSurface {
public:
  virtual ~WindowSurface() = default;
  // A 32-bit A8R8G8B8 picture, `pitch` bytes per row, top row first, to be shown in the window
  // (scaled to its client area keeping its shape when the window is full screen); `changes`, when
  // given, says which parts may differ from an earlier picture.
  virtual void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                         const ChangedTiles *changes) = 0;
  // The window becomes a borderless full-screen window showing a `width` x `height` mode, or
  // goes back to what it was.
  virtual void EnterFullScreen(int width, int height) = 0;
  virtual void LeaveFullScreen() = 0;
  virtual SIZE ClientSize() const = 0;
};

void RegisterWindowSurface(HWND window, WindowSurface *surface);
void UnregisterWindowSurface(HWND window);
WindowSurface *FindWindowSurface(HWND window);

} // namespace win32
