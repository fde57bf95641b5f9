/*
 * Keeps a surface's pixels in their own format, with each row's pitch rounded up to 16 bytes, and
 * gives the rasterizer an A8R8G8B8 view of them. A8R8G8B8, depth and unknown formats keep no copy
 * and are viewed in place; the other colour formats keep a decoded copy, filled whole at
 * construction and refreshed over the locked rectangle at each unlock of a lock that was not
 * read-only. One lock at a time is handed out, and each Lock must be matched by Unlock before the
 * next.
 */
#include "platform/d3d9/pixel_store.h"

#include <algorithm>

namespace d3d9 {
namespace {

// Rows start on 16-byte boundaries, as display memory usually has them, so that a caller that
// takes the pitch for width x bytes per pixel shows up at once.
constexpr int kRowAlignment = 16;

// A format not listed gets 0 bytes, which gives a store of no bytes that CanLock refuses to lock.
int BytesPerPixel(D3DFORMAT format) {
  switch (format) {
  case D3DFMT_A8R8G8B8:
  case D3DFMT_X8R8G8B8:
  case D3DFMT_D32:
  case D3DFMT_D24S8:
  case D3DFMT_D24X8:
  case D3DFMT_D24X4S4:
    return 4;
  case D3DFMT_R5G6B5:
  case D3DFMT_A1R5G5B5:
  case D3DFMT_A4R4G4B4:
  case D3DFMT_D16:
  case D3DFMT_D16_LOCKABLE:
  case D3DFMT_D15S1:
    return 2;
  default:
    return 0;
  }
}

// Scales an n-bit channel to 0..255, rounding down: a 5-bit 31 gives 31 * 255 / 31 = 255, and 16
// gives 16 * 255 / 31 = 131.
std::uint32_t Widen(std::uint32_t value, int bits) { return value * 255 / ((1u << bits) - 1); }

// One stored pixel as an A8R8G8B8 colour.
std::uint32_t DecodePixel(D3DFORMAT format, const std::uint8_t *bytes) {
  // The first two bytes as a little-endian 16-bit value, which is all the 16-bit formats need;
  // X8R8G8B8 adds the third byte.
  std::uint32_t p = bytes[0] | (std::uint32_t(bytes[1]) << 8);
  switch (format) {
  case D3DFMT_X8R8G8B8:
    return 0xFF000000u | p | (std::uint32_t(bytes[2]) << 16);
  case D3DFMT_R5G6B5:
    return 0xFF000000u | (Widen(p >> 11, 5) << 16) | (Widen((p >> 5) & 0x3F, 6) << 8) |
           Widen(p & 0x1F, 5);
  case D3DFMT_A1R5G5B5:
    return ((p & 0x8000) ? 0xFF000000u : 0) | (Widen((p >> 10) & 0x1F, 5) << 16) |
           (Widen((p >> 5) & 0x1F, 5) << 8) | Widen(p & 0x1F, 5);
  case D3DFMT_A4R4G4B4:
    return (Widen(p >> 12, 4) << 24) | (Widen((p >> 8) & 0xF, 4) << 16) |
           (Widen((p >> 4) & 0xF, 4) << 8) | Widen(p & 0xF, 4);
  default:
    return 0;
  }
}

} // namespace

bool IsDepthFormat(D3DFORMAT format) {
  return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D15S1 ||
         format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4 ||
         format == D3DFMT_D32;
}

PixelStore::PixelStore(UINT width, UINT height, D3DFORMAT format)
    : width_(width), height_(height), format_(format), bytesPerPixel_(BytesPerPixel(format)) {
  int rowBytes = int(width) * bytesPerPixel_;
  // For example, a width of 10 at 2 bytes a pixel is 20 bytes, padded to a pitch of 32.
  pitch_ = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  bits_.assign(std::size_t(pitch_) * height, 0);
  // 32-bit colour formats are read in place; the others through a decoded copy.
  if (format != D3DFMT_A8R8G8B8 && bytesPerPixel_ > 0 && !IsDepthFormat(format)) {
    decoded_.assign(std::size_t(width) * height, 0);
    // Decodes the whole store at once, so that View is good before any lock.
    RefreshView({0, 0, LONG(width), LONG(height)});
  }
}

TextureView PixelStore::View() const {
  if (decoded_.empty())
    return {reinterpret_cast<const std::uint32_t *>(bits_.data()), int(width_), int(height_),
            pitch_ / 4};
  return {decoded_.data(), int(width_), int(height_), int(width_)};
}

bool PixelStore::CanLock(const D3DLOCKED_RECT *locked, const RECT *rect) const {
  if (!locked || locked_ || bytesPerPixel_ == 0)
    return false;
  // Right and bottom are exclusive, so an empty rectangle (left equal to right) is still accepted.
  return !rect || (rect->left >= 0 && rect->top >= 0 && rect->left <= rect->right &&
                   rect->top <= rect->bottom && rect->right <= LONG(width_) &&
                   rect->bottom <= LONG(height_));
}

HRESULT PixelStore::Lock(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  const RECT area = rect ? *rect : RECT{0, 0, LONG(width_), LONG(height_)};
  locked->Pitch = pitch_;
  locked->pBits = bits_.data() + std::size_t(area.top) * pitch_ + area.left * bytesPerPixel_;
  locked_ = true;
  // Counted at every lock, read-only ones included.
  ++version_;
  lockWrites_ = (flags & D3DLOCK_READONLY) == 0;
  lockArea_ = area;
  return D3D_OK;
}

HRESULT PixelStore::Unlock() {
  if (!locked_)
    return D3DERR_INVALIDCALL;
  locked_ = false;
  // A read-only lock leaves the decoded copy as it is.
  if (lockWrites_ && !decoded_.empty())
    RefreshView(lockArea_);
  return D3D_OK;
}

void PixelStore::RefreshView(const RECT &area) {
  // X8R8G8B8 rows are read as 32-bit words, and alpha is forced to 255 since the stored byte is
  // unused.
  if (format_ == D3DFMT_X8R8G8B8) {
    for (LONG y = area.top; y < area.bottom; ++y) {
      const std::uint32_t *from =
          reinterpret_cast<const std::uint32_t *>(bits_.data() + std::size_t(y) * pitch_);
      std::uint32_t *to = decoded_.data() + std::size_t(y) * width_;
      for (LONG x = area.left; x < area.right; ++x)
        to[x] = from[x] | 0xFF000000u;
    }
    return;
  }
  for (LONG y = area.top; y < area.bottom; ++y) {
    const std::uint8_t *from = bits_.data() + std::size_t(y) * pitch_;
    std::uint32_t *to = decoded_.data() + std::size_t(y) * width_;
    for (LONG x = area.left; x < area.right; ++x)
      to[x] = DecodePixel(format_, from + x * bytesPerPixel_);
  }
}

} // namespace d3d9
