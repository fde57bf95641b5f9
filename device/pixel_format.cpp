/*
 * Converts between the pixel values of the Direct3D 9 surface formats and 32-bit ARGB colours, and
 * gives each format's name and size in bits. ColorToPixel packs a colour by keeping the high bits
 * of each 8-bit channel. PixelToARGB unpacks a pixel by widening each field back to 8 bits with
 * ExpandChannel. ARGBToPixel splits a D3DCOLOR into channels for ColorToPixel. Formats that no
 * case lists give 0 from BitsPerPixel, ColorToPixel and PixelToARGB, and "UNKNOWN" from
 * FormatName.
 */
#include "device/pixel_format.h"

namespace {

struct NamedFormat {
  D3DFORMAT Format;
  const char *Name;
};

// Pastes the argument onto D3DFMT_ for the value and stringizes it for the name, so NAMED(A8)
// gives {D3DFMT_A8, "A8"}.
#define NAMED(format)                                                                              \
  { D3DFMT_##format, #format }
constexpr NamedFormat kFormatNames[] = {
    NAMED(R8G8B8),   NAMED(A8R8G8B8),     NAMED(X8R8G8B8), NAMED(R5G6B5),     NAMED(X1R5G5B5),
    NAMED(A1R5G5B5), NAMED(A4R4G4B4),     NAMED(R3G3B2),   NAMED(A8),         NAMED(A8R3G3B2),
    NAMED(X4R4G4B4), NAMED(A8P8),         NAMED(P8),       NAMED(L8),         NAMED(A8L8),
    NAMED(A4L4),     NAMED(V8U8),         NAMED(L6V5U5),   NAMED(X8L8V8U8),   NAMED(Q8W8V8U8),
    NAMED(V16U16),   NAMED(D16_LOCKABLE), NAMED(D32),      NAMED(D15S1),      NAMED(D24S8),
    NAMED(D24X8),    NAMED(D24X4S4),      NAMED(D16),      NAMED(VERTEXDATA), NAMED(INDEX16),
    NAMED(INDEX32),  NAMED(UYVY),         NAMED(YUY2),     NAMED(DXT1),       NAMED(DXT2),
    NAMED(DXT3),     NAMED(DXT4),         NAMED(DXT5),
};
#undef NAMED

// Each packer keeps the top bits of its 8-bit channels: in R5G5B5, r = 200 (binary 11001000)
// becomes 25 in bits 10..14, and in R3G3B2 blue keeps only two bits.
DWORD PackR5G5B5(DWORD r, DWORD g, DWORD b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
DWORD PackR3G3B2(DWORD r, DWORD g, DWORD b) { return (r >> 5) << 5 | (g >> 5) << 2 | (b >> 6); }
DWORD PackR4G4B4(DWORD r, DWORD g, DWORD b) { return (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4); }

// The field `bits` wide that starts at `lowBit`; `bits` must stay below 32 for the mask to be
// formed.
DWORD Field(DWORD pixel, int lowBit, int bits) { return (pixel >> lowBit) & ((1u << bits) - 1); }

// Widens a field to 8 bits: a 5-bit 31 gives 31 * 255 / 31 = 255, and 16 gives 16 * 255 / 31 =
// 131.
DWORD Expanded(DWORD pixel, int lowBit, int bits) {
  return static_cast<DWORD>(
      ExpandChannel(static_cast<std::int32_t>(Field(pixel, lowBit, bits)), bits));
}

D3DCOLOR UnpackR5G5B5(DWORD pixel, DWORD alpha) {
  return D3DCOLOR_ARGB(alpha, Expanded(pixel, 10, 5), Expanded(pixel, 5, 5), Expanded(pixel, 0, 5));
}

D3DCOLOR UnpackR4G4B4(DWORD pixel, DWORD alpha) {
  return D3DCOLOR_ARGB(alpha, Expanded(pixel, 8, 4), Expanded(pixel, 4, 4), Expanded(pixel, 0, 4));
}

D3DCOLOR UnpackR3G3B2(DWORD pixel, DWORD alpha) {
  return D3DCOLOR_ARGB(alpha, Expanded(pixel, 5, 3), Expanded(pixel, 2, 3), Expanded(pixel, 0, 2));
}

} // namespace

// A linear search of the table; any format absent from it, D3DFMT_UNKNOWN included, is named
// "UNKNOWN".
AnsiString FormatName(D3DFORMAT Format) {
  for (const NamedFormat &named : kFormatNames)
    if (named.Format == Format)
      return named.Name;
  return "UNKNOWN";
}

// Formats not listed, such as the DXT, YUV, index and vertex-data formats, give 0, so dividing by
// 8 for bytes per pixel also gives 0 for them.
std::int32_t BitsPerPixel(D3DFORMAT Format) {
  switch (Format) {
  case D3DFMT_R3G3B2:
  case D3DFMT_A8:
  case D3DFMT_P8:
  case D3DFMT_L8:
  case D3DFMT_A4L4:
    return 8;
  case D3DFMT_R5G6B5:
  case D3DFMT_X1R5G5B5:
  case D3DFMT_A1R5G5B5:
  case D3DFMT_A4R4G4B4:
  case D3DFMT_A8R3G3B2:
  case D3DFMT_X4R4G4B4:
  case D3DFMT_A8P8:
  case D3DFMT_A8L8:
  case D3DFMT_V8U8:
  case D3DFMT_L6V5U5:
  case D3DFMT_D16_LOCKABLE:
  case D3DFMT_D15S1:
  case D3DFMT_D16:
    return 16;
  case D3DFMT_R8G8B8:
    return 24;
  case D3DFMT_A8R8G8B8:
  case D3DFMT_X8R8G8B8:
  case D3DFMT_X8L8V8U8:
  case D3DFMT_Q8W8V8U8:
  case D3DFMT_V16U16:
  case D3DFMT_D32:
  case D3DFMT_D24S8:
  case D3DFMT_D24X8:
  case D3DFMT_D24X4S4:
    return 32;
  default:
    return 0;
  }
}

// The product is formed in 64 bits and the quotient truncates: the 3-bit value 2 gives 510 / 7 =
// 72. Bits must be at least 1, or the divisor is 0.
std::int32_t ExpandChannel(std::int32_t Value, std::int32_t Bits) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(Value) * 255 /
                                   ((std::int64_t{1} << Bits) - 1));
}

DWORD ColorToPixel(std::int32_t A, std::int32_t R, std::int32_t G, std::int32_t B,
                   D3DFORMAT Format) {
  DWORD a = static_cast<DWORD>(A), r = static_cast<DWORD>(R), g = static_cast<DWORD>(G),
        b = static_cast<DWORD>(B);
  switch (Format) {
  case D3DFMT_R8G8B8:
  case D3DFMT_X8R8G8B8:
  case D3DFMT_X8L8V8U8:
    // Formats without alpha leave the top byte 0; X8L8V8U8 takes R, G and B as L, V and U.
    return r << 16 | g << 8 | b;
  case D3DFMT_A8R8G8B8:
  case D3DFMT_Q8W8V8U8:
    return a << 24 | r << 16 | g << 8 | b;
  case D3DFMT_R5G6B5:
    // Green keeps six bits here, so g = 200 becomes 50 in bits 5..10.
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
  case D3DFMT_X1R5G5B5:
    return PackR5G5B5(r, g, b);
  case D3DFMT_A1R5G5B5:
    // Only the top bit of alpha is kept: 128..255 set bit 15, and 0..127 clear it.
    return (a >> 7) << 15 | PackR5G5B5(r, g, b);
  case D3DFMT_A4R4G4B4:
    return (a >> 4) << 12 | PackR4G4B4(r, g, b);
  case D3DFMT_X4R4G4B4:
    return PackR4G4B4(r, g, b);
  case D3DFMT_R3G3B2:
    return PackR3G3B2(r, g, b);
  case D3DFMT_A8R3G3B2:
    return a << 8 | PackR3G3B2(r, g, b);
  case D3DFMT_A8:
    return a;
  // The luminance formats take their luminance from R alone; G and B are dropped.
  case D3DFMT_L8:
    return r;
  case D3DFMT_A8L8:
    return a << 8 | r;
  case D3DFMT_A4L4:
    return (a >> 4) << 4 | (r >> 4);
  // V8U8 and L6V5U5 take V from G and U from B, which is where PixelToARGB gives them back.
  case D3DFMT_V8U8:
    return g << 8 | b;
  case D3DFMT_L6V5U5:
    return (r >> 2) << 10 | (g >> 3) << 5 | (b >> 3);
  case D3DFMT_V16U16: // each channel in the high byte of its 16-bit field
    return g << 24 | b << 8;
  default:
    return 0;
  }
}

DWORD ARGBToPixel(D3DCOLOR Color, D3DFORMAT Format) {
  // Masking each lower channel to 0..255 meets ColorToPixel's requirement; alpha needs no mask
  // because a shift by 24 leaves only 8 bits.
  return ColorToPixel(static_cast<std::int32_t>(Color >> 24),
                      static_cast<std::int32_t>((Color >> 16) & 0xFF),
                      static_cast<std::int32_t>((Color >> 8) & 0xFF),
                      static_cast<std::int32_t>(Color & 0xFF), Format);
}

D3DCOLOR PixelToARGB(DWORD Pixel, D3DFORMAT Format) {
  switch (Format) {
  case D3DFMT_R8G8B8:
  case D3DFMT_X8R8G8B8:
    // The top byte is forced to 255, whatever the X byte held.
    return Pixel | 0xFF000000u;
  case D3DFMT_A8R8G8B8:
  case D3DFMT_V8U8:
  case D3DFMT_X8L8V8U8:
  case D3DFMT_Q8W8V8U8: // the raw bump-map fields as they are
    return Pixel;
  case D3DFMT_R5G6B5:
    // Round trip: a green of 200 packs to 50 and widens back to 50 * 255 / 63 = 202, so the
    // channels return close to their values but not always equal to them.
    return D3DCOLOR_ARGB(255, Expanded(Pixel, 11, 5), Expanded(Pixel, 5, 6), Expanded(Pixel, 0, 5));
  case D3DFMT_X1R5G5B5:
    return UnpackR5G5B5(Pixel, 255);
  case D3DFMT_A1R5G5B5:
    // The single alpha bit becomes fully opaque or fully transparent.
    return UnpackR5G5B5(Pixel, (Pixel & 0x8000u) ? 255 : 0);
  case D3DFMT_A4R4G4B4:
    return UnpackR4G4B4(Pixel, Expanded(Pixel, 12, 4));
  case D3DFMT_X4R4G4B4:
    return UnpackR4G4B4(Pixel, 255);
  case D3DFMT_R3G3B2:
    return UnpackR3G3B2(Pixel, 255);
  case D3DFMT_A8R3G3B2:
    // Eight bits of alpha need no widening and are taken as they are.
    return UnpackR3G3B2(Pixel, Field(Pixel, 8, 8));
  case D3DFMT_A8:
    // A8 comes back as its alpha over black. L8 and A8L8 return luminance in red, and L8 comes
    // back with alpha 0.
    return D3DCOLOR_ARGB(Field(Pixel, 0, 8), 0, 0, 0);
  case D3DFMT_L8:
    return D3DCOLOR_ARGB(0, Field(Pixel, 0, 8), 0, 0);
  case D3DFMT_A8L8:
    return D3DCOLOR_ARGB(Field(Pixel, 8, 8), Field(Pixel, 0, 8), 0, 0);
  case D3DFMT_A4L4:
    return D3DCOLOR_ARGB(Expanded(Pixel, 4, 4), Expanded(Pixel, 0, 4), 0, 0);
  case D3DFMT_L6V5U5: // the fields shifted up, not widened
    return D3DCOLOR_ARGB(0, Field(Pixel, 10, 6) << 2, Field(Pixel, 5, 5) << 3,
                         Field(Pixel, 0, 5) << 3);
  case D3DFMT_V16U16: // the high bytes of V and U, where the packing put green and blue
    return D3DCOLOR_ARGB(0, 0, Field(Pixel, 24, 8), Field(Pixel, 8, 8));
  default:
    return 0;
  }
}
