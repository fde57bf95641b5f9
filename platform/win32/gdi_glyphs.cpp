#include "platform/win32/gdi_glyphs.h"

#include "platform/win32/cp932.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kDefaultEmPixels = 12; // a zero height means the VCL's default 9 points
constexpr int kMaxGrayLevel = 64;
constexpr FT_Fixed kObliqueShear = 0x0366A; // the slant FreeType gives synthetic italics

// The FreeType library and every face opened so far, kept for the whole process: fonts share
// faces and differ only by their FT_Size.
class FaceStore {
public:
  static FaceStore &Instance() {
    static FaceStore *store = new FaceStore; // never freed: fonts may outlive static destructors
    return *store;
  }

  FT_Library Library() const { return library_; }

  FT_Face Open(const std::string &file, int index) {
    auto key = std::make_pair(file, index);
    auto found = faces_.find(key);
    if (found != faces_.end())
      return found->second;
    FT_Face face = nullptr;
    if (library_ == nullptr || FT_New_Face(library_, file.c_str(), index, &face) != 0)
      face = nullptr;
    faces_.emplace(key, face);
    return face;
  }

private:
  FaceStore() {
    if (FT_Init_FreeType(&library_) != 0)
      library_ = nullptr;
  }

  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
};

// A face at one font's size, with what FreeType adds because the face lacks the asked style.
struct SizedFace {
  SizedFace() = default;
  SizedFace(const SizedFace &) = delete;
  SizedFace &operator=(const SizedFace &) = delete;
  ~SizedFace() {
    if (size != nullptr)
      FT_Done_Size(size);
  }

  FT_Face face = nullptr; // null when the face could not be used
  FT_Size size = nullptr;
  bool syntheticBold = false;
  bool syntheticItalic = false;
};

// The fonts fontconfig offers for a logical font, best first.
struct Candidates {
  Candidates() = default;
  Candidates(const Candidates &) = delete;
  Candidates &operator=(const Candidates &) = delete;
  ~Candidates() {
    if (fonts != nullptr)
      FcFontSetDestroy(fonts);
  }

  FcFontSet *fonts = nullptr;
};

// What a logical font resolved to; shared by the font handle and every context it is selected in.
struct FontData {
  LOGFONTA logFont;
  SizedFace primary; // its face is null when no usable face was found
  int emPixels = 0;
  FT_Pos boldStrength = 0; // 26.6, whole pixels, added to every advance of a synthetic bold face
  Candidates candidates;
  // Faces that draw the characters the primary face lacks, found as they are first asked for.
  std::map<FT_ULong, const SizedFace *> fallbackByCharacter;
  std::map<std::pair<std::string, int>, std::unique_ptr<SizedFace>> fallbackFaces;
};

bool IsBold(const LOGFONTA &logFont) { return logFont.lfWeight >= 600; }

std::string FaceName(const LOGFONTA &logFont) {
  return std::string(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE));
}

// The Japanese Windows faces are not on Linux; the IPA fonts are their counterparts. Each is also
// known by its ASCII spelling.
struct NamedStandIn {
  win32::FaceStandIn standIn;
  const char *asciiFace;
};

const NamedStandIn kStandIns[] = {
    {{"ＭＳ 明朝", "IPAMincho"}, "MS Mincho"},
    {{"ＭＳ Ｐ明朝", "IPAPMincho"}, "MS PMincho"},
    {{"ＭＳ ゴシック", "IPAGothic"}, "MS Gothic"},
    {{"ＭＳ Ｐゴシック", "IPAPGothic"}, "MS PGothic"},
};

std::string LinuxFamily(const std::string &windowsFamily) {
  for (const NamedStandIn &named : kStandIns)
    if (windowsFamily == named.standIn.WindowsFace || windowsFamily == named.asciiFace)
      return named.standIn.Family;
  return windowsFamily;
}

struct WinVerticalMetrics {
  FT_Long ascent;
  FT_Long descent;
  FT_Long externalLeading;
};

// Ascent and descent as GDI takes them: the OS/2 table's Windows values, in font units.
WinVerticalMetrics VerticalMetrics(FT_Face face) {
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  WinVerticalMetrics metrics{face->ascender, -face->descender, 0};
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    metrics.ascent = os2->usWinAscent;
    metrics.descent = os2->usWinDescent;
  }
  if (hhea != nullptr) {
    FT_Long hheaHeight = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    metrics.externalLeading = std::max<FT_Long>(0, hheaHeight - metrics.ascent - metrics.descent);
  }
  return metrics;
}

LONG ScaleRounded(FT_Long fontUnits, int emPixels, FT_UShort unitsPerEm) {
  return static_cast<LONG>((static_cast<std::int64_t>(fontUnits) * emPixels + unitsPerEm / 2) /
                           unitsPerEm);
}

int EmPixels(FT_Face face, LONG height) {
  if (height < 0)
    return -static_cast<std::int64_t>(height) > 0xFFFF ? 0xFFFF : -height;
  if (height == 0)
    return kDefaultEmPixels;
  WinVerticalMetrics metrics = VerticalMetrics(face);
  FT_Long cell = std::max<FT_Long>(1, metrics.ascent + metrics.descent);
  std::int64_t em = (static_cast<std::int64_t>(height) * face->units_per_EM + cell / 2) / cell;
  return static_cast<int>(std::clamp<std::int64_t>(em, 1, 0xFFFF));
}

FcPattern *FontPattern(const LOGFONTA &logFont) {
  FcPattern *pattern = FcPatternCreate();
  std::string family = LinuxFamily(win32::Cp932ToUtf8(FaceName(logFont)));
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  if (logFont.lfCharSet == SHIFTJIS_CHARSET)
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>("ja"));
  FcPatternAddInteger(pattern, FC_WEIGHT, IsBold(logFont) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, logFont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

FcFontSet *SortedFonts(const LOGFONTA &logFont) {
  FcPattern *pattern = FontPattern(logFont);
  FcResult outcome;
  FcFontSet *fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &outcome);
  FcPatternDestroy(pattern);
  return fonts;
}

bool HoldsJapanese(FcPattern *font) {
  FcLangSet *languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, reinterpret_cast<const FcChar8 *>("ja")) !=
             FcLangDifferentLang;
}

bool HoldsCharacter(FcPattern *font, FT_ULong codePoint) {
  FcCharSet *characters = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
         FcCharSetHasChar(characters, static_cast<FcChar32>(codePoint));
}

// Whether FreeType can draw the font at any size. A face of fixed strikes only (colour emoji,
// bitmap faces) has no outline to scale, and fontconfig still offers it, even as the best match.
bool CanBeSized(FcPattern *font) {
  FcChar8 *file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
    return false;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FT_Face face = FaceStore::Instance().Open(reinterpret_cast<const char *>(file), index);
  return face != nullptr && FT_IS_SCALABLE(face);
}

// fontconfig's best font that can be sized, as GDI's mapper never gives a face it cannot draw;
// with character set 128 the best that also holds Japanese, as the mapper never draws Japanese
// text in a face without it. Null when no such font is installed.
FcPattern *DrawingFont(const FcFontSet *fonts, const LOGFONTA &logFont) {
  if (fonts == nullptr)
    return nullptr;
  if (logFont.lfCharSet == SHIFTJIS_CHARSET)
    for (int i = 0; i < fonts->nfont; ++i)
      if (HoldsJapanese(fonts->fonts[i]) && CanBeSized(fonts->fonts[i]))
        return fonts->fonts[i];
  for (int i = 0; i < fonts->nfont; ++i)
    if (CanBeSized(fonts->fonts[i]))
      return fonts->fonts[i];
  return nullptr;
}

win32::FontFace FaceOf(FcPattern *font, const LOGFONTA &logFont) {
  win32::FontFace result;
  FcChar8 *text = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &text) == FcResultMatch)
    result.File = reinterpret_cast<const char *>(text);
  if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch)
    result.Family = reinterpret_cast<const char *>(text);
  FcPatternGetInteger(font, FC_INDEX, 0, &result.Index);
  // The face's own style decides; fontconfig reports the asked style for faces it would
  // embolden or slant itself.
  FT_Face face =
      result.File.empty() ? nullptr : FaceStore::Instance().Open(result.File, result.Index);
  FT_Long style = face != nullptr ? face->style_flags : 0;
  result.SyntheticBold = IsBold(logFont) && (style & FT_STYLE_FLAG_BOLD) == 0;
  result.SyntheticItalic = logFont.lfItalic != 0 && (style & FT_STYLE_FLAG_ITALIC) == 0;
  return result;
}

bool SizeFace(const win32::FontFace &match, int emPixels, SizedFace &sized) {
  FT_Face face = FaceStore::Instance().Open(match.File, match.Index);
  if (face == nullptr || !FT_IS_SCALABLE(face) || FT_New_Size(face, &sized.size) != 0)
    return false;
  FT_Activate_Size(sized.size);
  if (FT_Set_Pixel_Sizes(face, 0, emPixels) != 0)
    return false;
  sized.face = face;
  sized.syntheticBold = match.SyntheticBold;
  sized.syntheticItalic = match.SyntheticItalic;
  return true;
}

void ResolveFace(FontData &font) {
  font.candidates.fonts = SortedFonts(font.logFont);
  FcPattern *best = DrawingFont(font.candidates.fonts, font.logFont);
  if (best == nullptr)
    return;
  win32::FontFace match = FaceOf(best, font.logFont);
  FT_Face face = FaceStore::Instance().Open(match.File, match.Index); // one that can be sized
  font.emPixels = EmPixels(face, font.logFont.lfHeight);
  if (!SizeFace(match, font.emPixels, font.primary))
    return;
  if (IsBold(font.logFont))
    font.boldStrength = std::max(1, (font.emPixels + 12) / 24) * 64;
}

// The first face fontconfig offers for the font that holds the character and can be sized, at
// the font's size and in its style; null when none does.
const SizedFace *FindFallback(FontData &font, FT_ULong codePoint) {
  const FcFontSet *fonts = font.candidates.fonts;
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    if (!HoldsCharacter(fonts->fonts[i], codePoint) || !CanBeSized(fonts->fonts[i]))
      continue;
    win32::FontFace match = FaceOf(fonts->fonts[i], font.logFont);
    std::unique_ptr<SizedFace> &sized = font.fallbackFaces[{match.File, match.Index}];
    if (sized == nullptr) {
      sized = std::make_unique<SizedFace>();
      SizeFace(match, font.emPixels, *sized);
    }
    if (sized->face != nullptr && FT_Get_Char_Index(sized->face, codePoint) != 0)
      return sized.get();
  }
  return nullptr;
}

// The face that draws a character, and its glyph there: the font's own face, or for a character
// it lacks the face fontconfig picks for it (text shown on Windows falls back the same way). The
// primary face's missing glyph is drawn when no face holds the character.
const SizedFace &GlyphFace(FontData &font, FT_ULong codePoint, FT_UInt &index) {
  index = FT_Get_Char_Index(font.primary.face, codePoint);
  if (index != 0 || codePoint == 0)
    return font.primary;
  auto found = font.fallbackByCharacter.find(codePoint);
  if (found == font.fallbackByCharacter.end())
    found = font.fallbackByCharacter.emplace(codePoint, FindFallback(font, codePoint)).first;
  if (found->second == nullptr)
    return font.primary;
  index = FT_Get_Char_Index(found->second->face, codePoint);
  return *found->second;
}

FT_Matrix ToFreeType(const MAT2 &m) {
  auto fixed = [](const FIXED &f) { return (static_cast<FT_Fixed>(f.value) << 16) | f.fract; };
  // GDI's matrix maps (x, y) to (eM11 x + eM21 y, eM12 x + eM22 y).
  return FT_Matrix{fixed(m.eM11), fixed(m.eM21), fixed(m.eM12), fixed(m.eM22)};
}

bool IsIdentity(const FT_Matrix &m) {
  return m.xx == 0x10000 && m.xy == 0 && m.yx == 0 && m.yy == 0x10000;
}

// The Unicode character a code page 932 code stands for.
FT_ULong CodePoint(UINT character) {
  std::string bytes;
  if (character > 0xFF)
    bytes.push_back(static_cast<char>((character >> 8) & 0xFF));
  bytes.push_back(static_cast<char>(character & 0xFF));
  WideString wide = AnsiToWide(bytes);
  return wide.empty() ? 0 : wide[0];
}

// A glyph's outline, styled and transformed, in the face's glyph slot (valid until the next load).
struct Outline {
  FT_Outline *outline = nullptr;
  FT_Vector advance{0, 0};
};

bool LoadOutline(const SizedFace &sized, FT_UInt index, FT_Pos boldStrength, const MAT2 *transform,
                 Outline &result) {
  FT_Face face = sized.face;
  if (face == nullptr || FT_Activate_Size(sized.size) != 0)
    return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  result.outline = &face->glyph->outline;
  result.advance = {face->glyph->advance.x, 0};
  if (sized.syntheticBold) {
    FT_Outline_EmboldenXY(result.outline, boldStrength, boldStrength);
    result.advance.x += boldStrength;
  }
  if (sized.syntheticItalic) {
    FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
    FT_Outline_Transform(result.outline, &shear);
  }
  if (transform != nullptr) {
    FT_Matrix matrix = ToFreeType(*transform);
    if (!IsIdentity(matrix)) {
      FT_Outline_Transform(result.outline, &matrix);
      FT_Vector_Transform(&result.advance, &matrix);
    }
  }
  return true;
}

struct PixelBox {
  FT_Pos left, bottom; // 26.6, on whole pixels
  UINT width, height;  // pixels
};

PixelBox BlackBox(const FT_Outline &outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  FT_Pos left = box.xMin & ~63, bottom = box.yMin & ~63;
  FT_Pos right = (box.xMax + 63) & ~63, top = (box.yMax + 63) & ~63;
  if (outline.n_points == 0 || right <= left || top <= bottom)
    return PixelBox{0, 0, 0, 0};
  return PixelBox{left, bottom, static_cast<UINT>((right - left) >> 6),
                  static_cast<UINT>((top - bottom) >> 6)};
}

DWORD RowBytes(UINT format, UINT width) {
  return format == GGO_BITMAP ? (width + 31) / 32 * 4 : (width + 3) & ~3u;
}

// Coverage 0..255 from FreeType's rasterizer, top row first.
std::vector<unsigned char> Rasterize(FT_Outline &outline, const PixelBox &box) {
  std::vector<unsigned char> coverage(static_cast<size_t>(box.width) * box.height);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = box.height;
  bitmap.width = box.width;
  bitmap.pitch = static_cast<int>(box.width);
  bitmap.buffer = coverage.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  bitmap.num_grays = 256;
  FT_Outline_Translate(&outline, -box.left, -box.bottom);
  FT_Outline_Get_Bitmap(FaceStore::Instance().Library(), &outline, &bitmap);
  return coverage;
}

void WriteGlyphBitmap(UINT format, const std::vector<unsigned char> &coverage, const PixelBox &box,
                      unsigned char *target) {
  DWORD rowBytes = RowBytes(format, box.width);
  std::memset(target, 0, static_cast<size_t>(rowBytes) * box.height);
  for (UINT y = 0; y < box.height; ++y) {
    const unsigned char *source = coverage.data() + static_cast<size_t>(y) * box.width;
    unsigned char *row = target + static_cast<size_t>(y) * rowBytes;
    for (UINT x = 0; x < box.width; ++x) {
      if (format == GGO_BITMAP) {
        if (source[x] >= 128)
          row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      } else {
        row[x] = static_cast<unsigned char>((source[x] * kMaxGrayLevel + 127) / 255);
      }
    }
  }
}

std::unordered_set<HFONT> &LiveFonts() {
  static std::unordered_set<HFONT> fonts;
  return fonts;
}

} // namespace

struct HFONT__ {
  std::shared_ptr<FontData> data;
};

struct HDC__ {
  HFONT selected = nullptr;
  std::shared_ptr<FontData> font;
};

HDC CreateCompatibleDC(HDC) { return new HDC__; }

BOOL DeleteDC(HDC dc) {
  delete dc;
  return dc != nullptr;
}

HFONT CreateFontIndirectA(const LOGFONTA *logFont) {
  if (logFont == nullptr)
    return nullptr;
  auto data = std::make_shared<FontData>();
  data->logFont = *logFont;
  ResolveFace(*data);
  HFONT font = new HFONT__{std::move(data)};
  LiveFonts().insert(font);
  return font;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto font = static_cast<HFONT>(object);
  if (dc == nullptr || LiveFonts().count(font) == 0)
    return nullptr;
  HFONT previous = LiveFonts().count(dc->selected) != 0 ? dc->selected : nullptr;
  dc->selected = font;
  dc->font = font->data;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto font = static_cast<HFONT>(object);
  if (LiveFonts().erase(font) == 0)
    return FALSE;
  delete font;
  return TRUE;
}

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS *metrics, DWORD bufferSize,
                       void *buffer, const MAT2 *transform) {
  if (dc == nullptr || dc->font == nullptr || metrics == nullptr ||
      (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_GRAY8_BITMAP))
    return GDI_ERROR;
  FontData &font = *dc->font;
  if (font.primary.face == nullptr)
    return GDI_ERROR;
  FT_UInt index = 0;
  const SizedFace &face = GlyphFace(font, CodePoint(character), index);
  Outline glyph;
  if (!LoadOutline(face, index, font.boldStrength, transform, glyph))
    return GDI_ERROR;
  PixelBox box = BlackBox(*glyph.outline);
  bool empty = box.width == 0;
  metrics->gmBlackBoxX = empty ? 1 : box.width;
  metrics->gmBlackBoxY = empty ? 1 : box.height;
  metrics->gmptGlyphOrigin.x = empty ? 0 : static_cast<LONG>(box.left >> 6);
  metrics->gmptGlyphOrigin.y = empty ? 0 : static_cast<LONG>((box.bottom >> 6) + box.height);
  metrics->gmCellIncX = static_cast<std::int16_t>((glyph.advance.x + 32) >> 6);
  metrics->gmCellIncY = static_cast<std::int16_t>((glyph.advance.y + 32) >> 6);
  if (format == GGO_METRICS || empty)
    return 0;
  DWORD size = RowBytes(format, box.width) * box.height;
  if (buffer == nullptr || bufferSize == 0)
    return size;
  if (bufferSize < size)
    return GDI_ERROR;
  WriteGlyphBitmap(format, Rasterize(*glyph.outline, box), box,
                   static_cast<unsigned char *>(buffer));
  return size;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA *metrics) {
  if (dc == nullptr || dc->font == nullptr || dc->font->primary.face == nullptr ||
      metrics == nullptr)
    return FALSE;
  const FontData &font = *dc->font;
  FT_Face face = font.primary.face;
  auto scale = [&](FT_Long units) {
    return ScaleRounded(units, font.emPixels, face->units_per_EM);
  };
  WinVerticalMetrics vertical = VerticalMetrics(face);
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Synthetic bold grows every glyph upward and rightward by its strength; the cell grows with
  // it, so the ink of a glyph that reaches the ascent (a dakuten, a tall kanji) stays inside.
  LONG boldExtra = font.primary.syntheticBold ? static_cast<LONG>(font.boldStrength >> 6) : 0;
  *metrics = TEXTMETRICA{};
  metrics->tmAscent = scale(vertical.ascent) + boldExtra;
  metrics->tmDescent = scale(vertical.descent);
  metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
  metrics->tmInternalLeading = metrics->tmHeight - font.emPixels;
  metrics->tmExternalLeading = scale(vertical.externalLeading);
  metrics->tmAveCharWidth = (os2 != nullptr ? scale(os2->xAvgCharWidth) : 0) + boldExtra;
  metrics->tmMaxCharWidth = scale(face->max_advance_width) + boldExtra;
  metrics->tmWeight =
      IsBold(font.logFont) ? FW_BOLD : (os2 != nullptr ? os2->usWeightClass : FW_NORMAL);
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFC;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmItalic = font.logFont.lfItalic != 0;
  metrics->tmUnderlined = font.logFont.lfUnderline != 0;
  metrics->tmStruckOut = font.logFont.lfStrikeOut != 0;
  metrics->tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR |
                                                (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH));
  metrics->tmCharSet = font.logFont.lfCharSet;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, const char *text, int length, SIZE *size) {
  TEXTMETRICA textMetrics;
  if (size == nullptr || length < 0 || (length > 0 && text == nullptr) ||
      !GetTextMetricsA(dc, &textMetrics))
    return FALSE;
  LONG width = 0;
  for (int i = 0; i < length;) {
    UINT code = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(static_cast<unsigned char>(code)) && i + 1 < length) {
      code = code << 8 | static_cast<unsigned char>(text[i + 1]);
      i += 2;
    } else {
      i += 1;
    }
    GLYPHMETRICS glyph;
    if (GetGlyphOutlineA(dc, code, GGO_METRICS, &glyph, 0, nullptr, nullptr) != GDI_ERROR)
      width += glyph.gmCellIncX;
  }
  size->cx = width;
  size->cy = textMetrics.tmHeight;
  return TRUE;
}

namespace win32 {

std::vector<FaceStandIn> JapaneseFaceStandIns() {
  std::vector<FaceStandIn> standIns;
  for (const NamedStandIn &named : kStandIns)
    standIns.push_back(named.standIn);
  return standIns;
}

FontFace MatchFontFace(const LOGFONTA &logFont) {
  Candidates candidates;
  candidates.fonts = SortedFonts(logFont);
  FcPattern *font = DrawingFont(candidates.fonts, logFont);
  return font != nullptr ? FaceOf(font, logFont) : FontFace{};
}

} // namespace win32
