// The pixels of one surface: the format's own bytes, and for the rasterizer an A8R8G8B8 view of
// them (the bytes themselves for 32-bit formats, a decoded copy refreshed at unlock for the
// others), with the locks that hand them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

bool IsDepthFormat(D3DFORMAT format);

class PixelStore {
public:
  PixelStore(UINT width, UINT height, D3DFORMAT format);
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  D3DFORMAT format() const { return format_; }
  int pitch() const { return pitch_; }
  int bytesPerPixel() const { return bytesPerPixel_; }
  std::uint8_t *bits() { return bits_.data(); }
  const std::uint8_t *bits() const { return bits_.data(); }
  std::size_t byteSize() const { return bits_.size(); }
  TextureView View() const;
  // Counts the locks, so that a draw tells a texture written since from one that is not.
  std::uint64_t version() const { return version_; }
  // A lock of `rect` (null: the whole store) into `locked` can be given: nothing is locked yet
  // and the rectangle lies inside the store.
  bool CanLock(const D3DLOCKED_RECT *locked, const RECT *rect) const;
  HRESULT Lock(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags);
  HRESULT Unlock();

private:
  void RefreshView(const RECT &area);

  UINT width_;
  UINT height_;
  D3DFORMAT format_;
  int bytesPerPixel_;
  int pitch_;
  std::vector<std::uint8_t> bits_;
  std::vector<std::uint32_t> decoded_;
  std::uint64_t version_ = 0;
  bool locked_ = false;
  bool lockWrites_ = false;
  RECT lockArea_;
};

} // namespace d3d9
