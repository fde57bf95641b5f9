// How the pixels of the Direct3D 9 surface formats are laid out. A pixel value is a 32-bit
// number whose low BitsPerPixel / 8 bytes, least significant first, are the pixel's bytes in
// memory; its other bits are 0.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/cp932.h"

#include <cstdint>

AnsiString FormatName(D3DFORMAT Format);
std::int32_t BitsPerPixel(D3DFORMAT Format);

// Widens an n-bit channel value to 8 bits: Value * 255 div (2^Bits - 1).
std::int32_t ExpandChannel(std::int32_t Value, std::int32_t Bits);

// Channels must lie in 0..255: they are not masked.
DWORD ColorToPixel(std::int32_t A, std::int32_t R, std::int32_t G, std::int32_t B,
                   D3DFORMAT Format);
DWORD ARGBToPixel(D3DCOLOR Color, D3DFORMAT Format);
D3DCOLOR PixelToARGB(DWORD Pixel, D3DFORMAT Format);

// The pixel value held by the Bytes bytes at Source.
inline DWORD LoadPixel(const std::uint8_t *Source, std::int32_t Bytes) {
  DWORD Pixel = 0;
  for (std::int32_t i = 0; i < Bytes; ++i)
    Pixel |= static_cast<DWORD>(Source[i]) << (8 * i);
  return Pixel;
}

// Stores the low Bytes bytes of Pixel at Target.
inline void StorePixel(std::uint8_t *Target, DWORD Pixel, std::int32_t Bytes) {
  for (std::int32_t i = 0; i < Bytes; ++i)
    Target[i] = static_cast<std::uint8_t>(Pixel >> (8 * i));
}
