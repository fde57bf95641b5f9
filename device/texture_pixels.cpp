#include "device/pixel_format.h"
#include "device/texture.h"

#include <cstring>

namespace {

std::uint8_t *PixelAddress(const D3DLOCKED_RECT &locked, const RECT &rect, LONG x, LONG y,
                           UINT bytes) {
  return static_cast<std::uint8_t *>(locked.pBits) + std::int64_t{y - rect.top} * locked.Pitch +
         std::int64_t{x - rect.left} * bytes;
}

// An area without pixels needs no lock: nothing in it can change. Without a Direct3D texture
// the lock is still tried, since it reports the missing texture.
bool IsEmpty(const RECT &area) { return area.right <= area.left || area.bottom <= area.top; }

} // namespace

void TZQTexture::ForEachPixel(const RECT &Rect, TZQPixelFunc Func, void *Data) {
  RECT area = ClipToLevel0(Rect);
  D3DLOCKED_RECT locked{};
  if ((Texture && IsEmpty(area)) || LockRect(0, area, 0, locked) != D3D_OK)
    return;
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) {
      std::uint8_t *pixel = PixelAddress(locked, area, x, y, BytesPerPixel);
      StorePixel(pixel, Func(this, LoadPixel(pixel, BytesPerPixel), x, y, Data), BytesPerPixel);
    }
  UnlockRect();
}

void TZQTexture::Fill(const RECT &Rect, D3DCOLOR Color, bool KeepAlpha) {
  RECT area = ClipToLevel0(Rect);
  D3DLOCKED_RECT locked{};
  if ((Texture && IsEmpty(area)) || LockRect(0, area, 0, locked) != D3D_OK)
    return;
  if (KeepAlpha) {
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x) {
        std::uint8_t *pixel = PixelAddress(locked, area, x, y, BytesPerPixel);
        D3DCOLOR alpha = PixelToARGB(LoadPixel(pixel, BytesPerPixel), Format) & 0xFF000000u;
        StorePixel(pixel, ARGBToPixel(alpha | (Color & 0x00FFFFFFu), Format), BytesPerPixel);
      }
  } else {
    // The first row is filled pixel by pixel; every further row is a copy of it.
    DWORD value = ARGBToPixel(Color, Format);
    std::uint8_t *firstRow = PixelAddress(locked, area, area.left, area.top, BytesPerPixel);
    for (LONG x = area.left; x < area.right; ++x)
      StorePixel(firstRow + std::int64_t{x - area.left} * BytesPerPixel, value, BytesPerPixel);
    std::size_t rowBytes = static_cast<std::size_t>(area.right - area.left) * BytesPerPixel;
    for (LONG y = area.top + 1; y < area.bottom; ++y)
      std::memcpy(PixelAddress(locked, area, area.left, y, BytesPerPixel), firstRow, rowBytes);
  }
  UnlockRect();
}

void TZQTexture::SetColorKey(const RECT &Rect, D3DCOLOR Color) {
  // The key is the colour as the texture's format holds it, read back the way every pixel is,
  // so that a pixel of that colour matches in narrow formats as well.
  DWORD key = PixelToARGB(ARGBToPixel(Color, Format), Format) & 0x00FFFFFFu;
  ForEachPixel(Rect, ColorKeyProc, &key);
}

DWORD ColorKeyProc(TZQTexture *Texture, DWORD Pixel, std::int32_t, std::int32_t, void *Data) {
  D3DCOLOR color = PixelToARGB(Pixel, Texture->Format) & 0x00FFFFFFu;
  if (color != *static_cast<const DWORD *>(Data))
    color |= 0xFF000000u;
  return ARGBToPixel(color, Texture->Format);
}
