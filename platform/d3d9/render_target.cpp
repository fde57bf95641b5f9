/*
 * Keeps a back buffer's pixels together with a put-off clear of the whole target and the tiles
 * changed since the picture last shown. ClearLater marks every row as waiting; while the clear is
 * due, Buffer hands those row marks to the rasterizer, and FinishClear fills the rows still marked
 * before the pixels are read or locked. Shown marks every tile clean and records the picture
 * number that HandOver counts from.
 */
#include "platform/d3d9/render_target.h"

#include <cassert>
#include <cstring>

namespace d3d9 {

RenderTarget::RenderTarget(UINT width, UINT height, D3DFORMAT format)
    : pixels_(width, height, format), dirty_(int(width), int(height)) {
  dirty_.MarkAll();
}

ColorBuffer RenderTarget::Buffer() {
  return {Pixels(),
          int(width()),
          int(height()),
          pitch() / 4,
          pixels_.format() == D3DFMT_X8R8G8B8,
          clearDue_ ? rowsToClear_.data() : nullptr,
          clearColor_,
          &dirty_};
}

// A row that waits for the clear keeps what it holds until it is drawn, which the spans onto the
// clear compare with as the picture last shown.
void RenderTarget::ClearLater(std::uint32_t color) {
  assert(CleanTilesHoldShownPicture());
  // One byte per row, all set; FinishClear fills only rows whose byte is still set.
  rowsToClear_.assign(height(), 1);
  clearColor_ = color;
  clearDue_ = true;
}

void RenderTarget::FinishClear() {
  if (!clearDue_)
    return;
  // Reset before Buffer() so the ColorBuffer built next carries no row marks and FillColor writes
  // the colour directly.
  clearDue_ = false;
  const ColorBuffer target = Buffer();
  for (UINT y = 0; y < height(); ++y)
    if (rowsToClear_[y])
      FillColor(target, {0, LONG(y), LONG(width()), LONG(y + 1)}, clearColor_);
}

win32::ChangedTiles RenderTarget::HandOver(std::uint64_t picture) const {
  return dirty_.HandOver(shownPicture_, picture);
}

void RenderTarget::Shown(std::uint64_t picture) {
  dirty_.MarkAllClean();
  shownPicture_ = picture;
#ifndef NDEBUG
  const std::uint8_t *bits = pixels_.bits();
  shown_.assign(bits, bits + pixels_.byteSize());
#endif
}

HRESULT RenderTarget::Lock(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!pixels_.CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  // The caller touches raw pixels, so the clear must land first.
  FinishClear();
  if ((flags & D3DLOCK_READONLY) == 0)
    dirty_.MarkAll();
  return pixels_.Lock(locked, rect, flags);
}

#ifndef NDEBUG
bool RenderTarget::CleanTilesHoldShownPicture() const {
  // With no picture shown yet, shown_ holds nothing to compare with.
  if (shownPicture_ == 0)
    return true;
  const int bytes = pixels_.bytesPerPixel();
  const std::uint8_t *bits = pixels_.bits();
  for (UINT y = 0; y < height(); ++y)
    for (UINT x = 0; x < width(); ++x) {
      // Byte offset: for y=2, x=3, a pitch of 1024 and 4 bytes a pixel, this gives 2060.
      const std::size_t at = std::size_t(y) * pitch() + x * bytes;
      if (!dirty_.IsDirtyAt(int(x), int(y)) && std::memcmp(&bits[at], &shown_[at], bytes) != 0)
        return false;
    }
  return true;
}
#endif

} // namespace d3d9
