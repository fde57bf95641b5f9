// A back buffer as the device draws into it and shows it: its pixels, a clear of the whole
// target put off until its rows are drawn or read, and the tiles dirty since the picture last
// shown, which a present hands to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/dirty_tiles.h"
#include "platform/d3d9/pixel_store.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/win32/window_surface.h"

namespace d3d9 {

class RenderTarget {
public:
  // Every tile starts dirty: no picture has been shown.
  RenderTarget(UINT width, UINT height, D3DFORMAT format);
  const PixelStore &store() const { return pixels_; }
  UINT width() const { return pixels_.width(); }
  UINT height() const { return pixels_.height(); }
  // Bytes a row.
  int pitch() const { return pixels_.pitch(); }
  // The pixels, with any put-off clear carried out.
  std::uint32_t *pixels() {
    FinishClear();
    return Pixels();
  }
  std::size_t pixelCount() const { return pixels_.byteSize() / 4; }
  // The pixels as the rasterizer's target, a put-off clear still to be done by its rows, its
  // draws marking the tiles they change dirty.
  ColorBuffer Buffer();
  DirtyTiles &dirty() { return dirty_; }
  // Clears the whole target to `color` when its rows are next drawn or read (a clear that a
  // blend over the whole target may take in its stride).
  void ClearLater(std::uint32_t color);
  // Carries out a put-off clear where rows still wait for it.
  void FinishClear();
  // The dirty tiles as the window takes them, for picture `picture`.
  win32::ChangedTiles HandOver(std::uint64_t picture) const;
  // The pixels were shown as picture `picture`: tiles are dirty from it on.
  void Shown(std::uint64_t picture);
  // What the caller writes through a lock is not seen: every tile is dirty after it.
  HRESULT Lock(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags);
  HRESULT Unlock() { return pixels_.Unlock(); }
#ifndef NDEBUG
  // Whether every clean tile holds what it held when last shown, rows that wait for the clear
  // too (a check of debug builds: the marks hold every change since that picture).
  bool CleanTilesHoldShownPicture() const;
#endif

private:
  std::uint32_t *Pixels() { return reinterpret_cast<std::uint32_t *>(pixels_.bits()); }

  PixelStore pixels_;
  std::vector<std::uint8_t> rowsToClear_;
  std::uint32_t clearColor_ = 0;
  bool clearDue_ = false;
  DirtyTiles dirty_;
  // The picture the dirty tiles count from (0: none yet).
  std::uint64_t shownPicture_ = 0;
#ifndef NDEBUG
  std::vector<std::uint8_t> shown_;
#endif
};

} // namespace d3d9
