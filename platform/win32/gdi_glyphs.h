// The glyph side of GDI: memory device contexts with a selected font, glyph outlines in grey
// levels, text metrics and text extents. Fonts are fontconfig faces rendered with FreeType at
// 96 pixels per inch; the usual Japanese Windows faces are found as the IPA fonts. A character
// the face lacks is drawn from the face fontconfig picks for it, at the same size and style; the
// line's metrics stay the face's own.
#pragma once

#include "platform/win32/windows_types.h"

#include <string>
#include <vector>

using HFONT = struct HFONT__ *;
using HGDIOBJ = void *;

constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for a face that is NOT monospaced, as in GDI
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_GRAY8_BITMAP = 6;

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  LONG lfHeight = 0; // < 0: em size in pixels; > 0: cell height (ascent + descent) in pixels
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = DEFAULT_PITCH;
  char lfFaceName[LF_FACESIZE] = {}; // code page 932, zero-terminated

  bool operator==(const LOGFONTA &) const = default;
};

struct TEXTMETRICA {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX = 0;
  UINT gmBlackBoxY = 0;
  POINT gmptGlyphOrigin; // left and top of the black box; y counts up from the baseline
  std::int16_t gmCellIncX = 0;
  std::int16_t gmCellIncY = 0;
};

// 16.16 fixed point as GDI splits it.
struct FIXED {
  WORD fract = 0;
  std::int16_t value = 0;
};

struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

// A memory device context; `reference` is ignored (there is no screen device to match).
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);

// Always gives a font; when no face can be found its glyph calls fail with GDI_ERROR.
HFONT CreateFontIndirectA(const LOGFONTA *logFont);
// Selects a font into the device context and returns the one selected before (or null).
// A font stays usable by every context it is selected into even after DeleteObject.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

// `character` is a code page 932 code: one byte, or lead byte * 256 + second byte.
// GGO_GRAY8_BITMAP: rows top first, each (width + 3) & ~3 bytes, levels 0..64; GGO_BITMAP: rows
// of whole 32-bit words, most significant bit leftmost. With no buffer (or size 0) it returns
// the size the bitmap needs and fills `metrics`. A glyph without pixels (a space) has size 0 and
// a 1 x 1 black box. Fails with GDI_ERROR without a selected face or a too small buffer.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS *metrics, DWORD bufferSize,
                       void *buffer, const MAT2 *transform);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA *metrics);
// Width: the sum of the characters' advances (synthetic bold included); height: tmHeight.
BOOL GetTextExtentPoint32A(HDC dc, const char *text, int length, SIZE *size);

namespace win32 {

// The face that a logical font is drawn with: a font file and face index, and what FreeType
// adds because the face itself lacks the asked style. A face FreeType cannot size (fixed strikes
// only) gives way to the next one offered, and with character set 128 a face without Japanese to
// the best face that has it, as GDI's font mapper does.
struct FontFace {
  std::string File; // empty when nothing matched
  int Index = 0;
  std::string Family; // UTF-8
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
};

FontFace MatchFontFace(const LOGFONTA &logFont);

// The usual Japanese Windows faces ("ＭＳ 明朝" and its kin) and the fontconfig family each is
// drawn with, in UTF-8.
struct FaceStandIn {
  std::string WindowsFace;
  std::string Family;
};
std::vector<FaceStandIn> JapaneseFaceStandIns();

} // namespace win32
