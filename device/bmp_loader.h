// Reads an uncompressed Windows BMP picture into level 0 of a texture, converting every pixel to
// the texture's format. The picture lands at the top-left corner and is cut to the surface.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/classes.h"

#include <cstdint>

// The two headers of a BMP file, as far as the loader reads them.
struct TZQBitmapHeaders {
  WORD bfType = 0;
  DWORD bfOffBits = 0;
  DWORD biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  WORD biBitCount = 0;
};

constexpr std::int64_t BitmapFileHeaderSize = 14;
constexpr std::int64_t BitmapInfoHeaderSize = 40;
constexpr WORD BitmapSignature = 0x4D42;
// Larger pictures are refused before any buffer or texture is sized for them.
constexpr std::int32_t MaxBitmapSide = 32768;

// Parses the 14 + 40 header bytes.
TZQBitmapHeaders ParseBitmapHeaders(const std::uint8_t (&bytes)[54]);
// Signature, header size and both sides in range: a picture a texture can be sized from. The bit
// count is LoadBMP's to judge, and to report.
bool BitmapHeadersUsable(const TZQBitmapHeaders &headers);

void LoadBMP(IDirect3DTexture9 *Texture, TStream &Stream);
void LoadBMPToRect(const D3DLOCKED_RECT &Locked, const RECT &Rect, const D3DSURFACE_DESC &Desc,
                   TStream &Stream);
