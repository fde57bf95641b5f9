/*
 * Checks the GDI glyph layer through the ANSI calls a Windows program makes: faces matched from
 * Windows names and character sets, glyph pictures and metrics from GetGlyphOutlineA, cell metrics
 * from GetTextMetricsA and extents from GetTextExtentPoint32A. The helpers build a logical font
 * with a code page 932 face name, an identity matrix, and a glyph code from a character's code
 * page 932 bytes. FontContext owns a memory DC with that font selected for the life of one check.
 */
#include "platform/win32/gdi_glyphs.h"

#include "platform/win32/cp932.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// The face name is converted to code page 932 because the A calls read lfFaceName in that code
// page; a negative height asks for the em and a positive one for the whole cell.
LOGFONTA LogFont(const char *utf8Face, LONG height, bool bold = false, bool italic = false,
                 BYTE charSet = SHIFTJIS_CHARSET) {
  LOGFONTA logFont;
  logFont.lfHeight = height;
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = italic;
  logFont.lfCharSet = charSet;
  std::string face = win32::Utf8ToCp932(utf8Face);
  std::memcpy(logFont.lfFaceName, face.data(), face.size());
  return logFont;
}

// Sets the value parts of the diagonal to 1, the unit matrix, so glyphs come back unscaled and
// unslanted by the matrix.
MAT2 Identity() {
  MAT2 matrix;
  matrix.eM11.value = 1;
  matrix.eM22.value = 1;
  return matrix;
}

// A memory device context with a font made from a logical font selected.
class FontContext {
public:
  // Members are initialised in declaration order, so the DC exists before the font is created and
  // selected into it.
  explicit FontContext(const LOGFONTA &logFont)
      : dc_(CreateCompatibleDC(nullptr)), font_(CreateFontIndirectA(&logFont)) {
    SelectObject(dc_, font_);
  }
  ~FontContext() {
    // The DC goes first, so the font is no longer selected anywhere when it is deleted.
    DeleteDC(dc_);
    DeleteObject(font_);
  }
  HDC dc() const { return dc_; }

  // The grey-level picture of a glyph with its box and origin, as one comparable record.
  std::vector<unsigned char> Picture(UINT code, GLYPHMETRICS &metrics) const {
    MAT2 identity = Identity();
    // A zero-sized buffer makes the call return only the number of bytes the bitmap needs.
    DWORD size = GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    // A space returns 0 and a missing font GDI_ERROR; either way the empty vector means no ink.
    if (size == GDI_ERROR || size == 0)
      return {};
    std::vector<unsigned char> picture(size);
    GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &metrics, size, picture.data(), &identity);
    // Appending the box size and origin makes two glyphs with the same pixels but a different
    // placement compare unequal in a set.
    for (LONG value : {LONG(metrics.gmBlackBoxX), LONG(metrics.gmBlackBoxY),
                       metrics.gmptGlyphOrigin.x, metrics.gmptGlyphOrigin.y})
      picture.push_back(static_cast<unsigned char>(value));
    return picture;
  }

  GLYPHMETRICS Metrics(UINT code) const {
    GLYPHMETRICS metrics;
    MAT2 identity = Identity();
    // GGO_METRICS fills only the metrics, so no buffer is passed.
    GetGlyphOutlineA(dc_, code, GGO_METRICS, &metrics, 0, nullptr, &identity);
    return metrics;
  }

private:
  HDC dc_;
  HFONT font_;
};

// Packs a character's code page 932 bytes big-endian into the code the glyph calls take: ほ, bytes
// 82 D9, becomes 0x82D9, and a single byte such as A stays 0x41.
UINT Code(const char *utf8Character) {
  std::string bytes = win32::Utf8ToCp932(utf8Character);
  UINT code = 0;
  for (unsigned char byte : bytes)
    code = code << 8 | byte;
  return code;
}

TEST(GdiGlyphs, FindsTheJapaneseWindowsFacesAmongTheIpaFonts) {
  struct Case {
    const char *windowsFace;
    const char *family;
  };
  const Case cases[] = {{"ＭＳ 明朝", "IPAMincho"},
                        {"ＭＳ Ｐ明朝", "IPAPMincho"},
                        {"ＭＳ ゴシック", "IPAGothic"},
                        {"ＭＳ Ｐゴシック", "IPAPGothic"}};
  for (const Case &c : cases) {
    // Height -32 with bold asked for; the family has no bold face, so the match must report that
    // bold is synthesised.
    win32::FontFace face = win32::MatchFontFace(LogFont(c.windowsFace, -32, true));
    EXPECT_EQ(face.Family, c.family) << c.windowsFace;
    EXPECT_TRUE(face.SyntheticBold) << "the IPA fonts have no bold face";
    EXPECT_FALSE(face.SyntheticItalic);
  }
}

TEST(GdiGlyphs, AnUnknownJapaneseFaceStillDrawsJapanese) {
  // The default character set is SHIFTJIS_CHARSET, so an unknown name still needs a face that can
  // draw 表.
  FontContext context(LogFont("存在しない書体", -32));
  GLYPHMETRICS metrics;
  MAT2 identity = Identity();
  EXPECT_GT(
      GetGlyphOutlineA(context.dc(), Code("表"), GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity),
      0u);
}

// The 169 kana of code page 932: hiragana 829F-82F1, katakana 8340-8396 (837F is none).
std::vector<UINT> Kana() {
  std::vector<UINT> codes;
  for (UINT code = 0x829F; code <= 0x82F1; ++code)
    codes.push_back(code);
  // Hiragana give 0x82F1 - 0x829F + 1 = 83 codes and katakana 0x8396 - 0x8340 + 1 = 87, less the
  // gap at 837F, 86; together 169.
  for (UINT code = 0x8340; code <= 0x8396; ++code)
    if (code != 0x837F)
      codes.push_back(code);
  return codes;
}

// Every kana has ink of its own, inside the font's cell, at least an em wide.
void ExpectEveryKanaDrawnInsideTheCell(const FontContext &context, LONG height) {
  TEXTMETRICA cell;
  ASSERT_TRUE(GetTextMetricsA(context.dc(), &cell));
  // Distinct pictures show each kana is its own glyph, not one fallback box drawn 169 times.
  std::set<std::vector<unsigned char>> pictures;
  for (UINT code : Kana()) {
    GLYPHMETRICS metrics;
    std::vector<unsigned char> picture = context.Picture(code, metrics);
    ASSERT_FALSE(picture.empty()) << std::hex << code;
    pictures.insert(picture);
    // The origin's y is the top of the black box above the baseline, so it may not pass the
    // ascent.
    EXPECT_LE(metrics.gmptGlyphOrigin.y, cell.tmAscent) << std::hex << code;
    // The box's bottom, its top less its height, may not fall below the descent.
    EXPECT_GE(metrics.gmptGlyphOrigin.y - LONG(metrics.gmBlackBoxY), -cell.tmDescent)
        << std::hex << code;
    // Height is negative, so -height is the em: at -32 each advance must be at least 32.
    EXPECT_GE(metrics.gmCellIncX, -height) << std::hex << code;
  }
  EXPECT_EQ(pictures.size(), 169u);
}

TEST(GdiGlyphs, ALatinFaceDrawsEveryKanaFromAFaceThatHoldsIt) {
  // As the font chooser leaves a face without Japanese: Western character set.
  for (bool boldItalic : {false, true}) {
    for (LONG height : {-32, -48}) {
      SCOPED_TRACE(::testing::Message() << "bold italic " << boldItalic << ", " << height);
      // ANSI_CHARSET, so the face stays DejaVu Serif and the kana must come from another face
      // without changing the cell.
      FontContext context(LogFont("DejaVu Serif", height, boldItalic, boldItalic, ANSI_CHARSET));
      TEXTMETRICA cell;
      ASSERT_TRUE(GetTextMetricsA(context.dc(), &cell));
      // DejaVu Serif's own cell (usWinAscent 1901, usWinDescent 483 of 2048 units), not a
      // Japanese face's.
      EXPECT_EQ(cell.tmAscent, height == -32 ? 30 : 45);
      // 483 × 32 / 2048 ≈ 7.5 rounds to 8 and 483 × 48 / 2048 ≈ 11.3 to 11; the ascent likewise
      // 29.7 to 30 and 44.6 to 45.
      EXPECT_EQ(cell.tmDescent, height == -32 ? 8 : 11);
      ExpectEveryKanaDrawnInsideTheCell(context, height);
      const std::string text = win32::Utf8ToCp932("Aあ");
      SIZE extent;
      ASSERT_TRUE(GetTextExtentPoint32A(context.dc(), text.data(), int(text.size()), &extent));
      // Mixing faces adds nothing: the extent is the advance of A plus that of あ.
      EXPECT_EQ(extent.cx,
                context.Metrics('A').gmCellIncX + context.Metrics(Code("あ")).gmCellIncX);
      EXPECT_EQ(extent.cy, cell.tmHeight);
    }
  }
}

// Noto Color Emoji is one strike of colour pictures at 109 pixels, with no outline to scale;
// fontconfig ranks it first for its own name all the same. The face chosen is the next one
// offered that can be sized, with its metrics; with character set 128 the next Japanese one.
TEST(GdiGlyphs, AFaceOfFixedStrikesOnlyGivesWayToTheNextFaceThatCanBeSized) {
  struct Case {
    BYTE charSet;
    const char *family;
  };
  // Each character set is tried at two heights, so the substitute is shown to scale rather than
  // keep one strike.
  for (Case c : {Case{ANSI_CHARSET, "DejaVu Sans"}, Case{SHIFTJIS_CHARSET, "IPAGothic"}}) {
    for (LONG height : {-32, -48}) {
      SCOPED_TRACE(::testing::Message() << "character set " << int(c.charSet) << ", " << height);
      LOGFONTA logFont = LogFont("Noto Color Emoji", height, true, false, c.charSet);
      EXPECT_EQ(win32::MatchFontFace(logFont).Family, c.family);
      FontContext context(logFont);
      TEXTMETRICA cell;
      ASSERT_TRUE(GetTextMetricsA(context.dc(), &cell));
      // The em left after the internal leading is the height asked for, e.g. 32 for -32.
      EXPECT_EQ(cell.tmHeight - cell.tmInternalLeading, -height);
      EXPECT_GT(cell.tmAscent, 0);
      EXPECT_GT(cell.tmDescent, 0);
      ExpectEveryKanaDrawnInsideTheCell(context, height);
      GLYPHMETRICS digit = context.Metrics('7');
      // A one-pixel box is what a glyph without ink reports (see the space test), so a taller box
      // shows the digit was drawn.
      EXPECT_GT(digit.gmBlackBoxY, 1u) << "a digit, which the emoji face also holds";
    }
  }
}

TEST(GdiGlyphs, WithTheJapaneseCharacterSetALatinFaceGivesWayToAJapaneseOne) {
  EXPECT_EQ(win32::MatchFontFace(LogFont("DejaVu Serif", -32, false, false, ANSI_CHARSET)).Family,
            "DejaVu Serif");
  // With the default SHIFTJIS_CHARSET the same Latin name gives way to a Japanese face.
  win32::FontFace japanese = win32::MatchFontFace(LogFont("DejaVu Serif", -32));
  EXPECT_EQ(japanese.Family, "IPAMincho") << "fontconfig's serif face for Japanese";
  FontContext context(LogFont("DejaVu Serif", -32));
  TEXTMETRICA cell;
  ASSERT_TRUE(GetTextMetricsA(context.dc(), &cell));
  // 1802 × 32 / 2048 ≈ 28.2, IPA Mincho's ascent, not DejaVu Serif's 30.
  EXPECT_EQ(cell.tmAscent, 28) << "IPA Mincho's cell, the face that draws the whole line";
}

TEST(GdiGlyphs, GrayBitmapHasAlignedRowsOfLevelsUpTo64) {
  FontContext context(LogFont("ＭＳ 明朝", -32));
  MAT2 identity = Identity();
  GLYPHMETRICS metrics;
  DWORD size =
      GetGlyphOutlineA(context.dc(), Code("あ"), GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
  // Gray rows are padded to four bytes: a box 27 wide gives (27 + 3) & ~3 = 28 bytes per row.
  UINT rowBytes = (metrics.gmBlackBoxX + 3) & ~3u;
  ASSERT_EQ(size, rowBytes * metrics.gmBlackBoxY);
  EXPECT_GT(metrics.gmBlackBoxX, 16u);
  EXPECT_LE(metrics.gmBlackBoxX, 32u);
  EXPECT_EQ(metrics.gmCellIncX, 32);

  // Filling with 0xEE, above any level, makes a byte the call fails to write fail the level check.
  std::vector<unsigned char> bitmap(size, 0xEE);
  EXPECT_EQ(GetGlyphOutlineA(context.dc(), Code("あ"), GGO_GRAY8_BITMAP, &metrics, size,
                             bitmap.data(), &identity),
            size);
  int fullPixels = 0;
  for (UINT y = 0; y < metrics.gmBlackBoxY; ++y) {
    for (UINT x = 0; x < rowBytes; ++x) {
      unsigned char level = bitmap[y * rowBytes + x];
      // GGO_GRAY8_BITMAP levels run from 0 to 64, not to 255.
      ASSERT_LE(level, 64);
      if (x >= metrics.gmBlackBoxX) {
        ASSERT_EQ(level, 0) << "padding of row " << y;
      }
      fullPixels += level == 64;
    }
  }
  EXPECT_GT(fullPixels, 20);
  // A buffer one byte short of the size reported must be refused, not filled in part.
  EXPECT_EQ(GetGlyphOutlineA(context.dc(), Code("あ"), GGO_GRAY8_BITMAP, &metrics, size - 1,
                             bitmap.data(), &identity),
            GDI_ERROR);
}

TEST(GdiGlyphs, OneBitBitmapRowsAreWholeWords) {
  FontContext context(LogFont("ＭＳ ゴシック", -32));
  MAT2 identity = Identity();
  GLYPHMETRICS metrics;
  DWORD size =
      GetGlyphOutlineA(context.dc(), Code("表"), GGO_BITMAP, &metrics, 0, nullptr, &identity);
  // One-bit rows are padded to 32-bit words: a box 27 wide gives (27 + 31) / 32 = 1 word, 4 bytes
  // per row.
  EXPECT_EQ(size, (metrics.gmBlackBoxX + 31) / 32 * 4 * metrics.gmBlackBoxY);
}

TEST(GdiGlyphs, SpaceHasNoPixelsButAnAdvance) {
  FontContext context(LogFont("ＭＳ 明朝", -32));
  MAT2 identity = Identity();
  GLYPHMETRICS metrics;
  // No pixels means size 0, yet the metrics still report a 1×1 box and half the em as advance.
  EXPECT_EQ(GetGlyphOutlineA(context.dc(), ' ', GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity),
            0u);
  EXPECT_EQ(metrics.gmBlackBoxX, 1u);
  EXPECT_EQ(metrics.gmBlackBoxY, 1u);
  EXPECT_EQ(metrics.gmCellIncX, 16);
}

TEST(GdiGlyphs, SingleAndDoubleByteCodesAreCodePage932) {
  FontContext context(LogFont("ＭＳ ゴシック", -32));
  // The half-width kana ｱ is the single byte B1, half as wide as the full-width ア (83 41).
  EXPECT_EQ(context.Metrics(0xB1).gmCellIncX, 16);
  EXPECT_EQ(context.Metrics(0x8341).gmCellIncX, 32);
  EXPECT_EQ(context.Metrics('A').gmCellIncX, 16);
}

TEST(GdiGlyphs, NegativeHeightIsTheEmAndPositiveTheCell) {
  FontContext byEm(LogFont("ＭＳ 明朝", -32));
  TEXTMETRICA em;
  ASSERT_TRUE(GetTextMetricsA(byEm.dc(), &em));
  EXPECT_EQ(em.tmHeight - em.tmInternalLeading, 32);
  // 455 × 32 / 2048 ≈ 7.1 gives the descent 7, so the cell is 28 + 7 = 35.
  EXPECT_EQ(em.tmAscent + em.tmDescent, em.tmHeight);
  EXPECT_EQ(em.tmAscent, 28); // IPA Mincho's usWinAscent 1802 of 2048 units
  EXPECT_EQ(em.tmDescent, 7); // usWinDescent 455

  // Passing the cell height, 35, as a positive height must give back the same cell, not a font
  // with a 35-pixel em.
  FontContext byCell(LogFont("ＭＳ 明朝", em.tmHeight));
  TEXTMETRICA cell;
  ASSERT_TRUE(GetTextMetricsA(byCell.dc(), &cell));
  EXPECT_EQ(cell.tmHeight, em.tmHeight);
  EXPECT_EQ(cell.tmInternalLeading, em.tmInternalLeading);
}

TEST(GdiGlyphs, ExtentIsTheSumOfAdvancesWithTheBoldWidening) {
  const std::string text = win32::Utf8ToCp932("猿も木から落ちる ｱA");
  for (bool bold : {false, true}) {
    FontContext context(LogFont("ＭＳ 明朝", -32, bold));
    LONG sum = 0;
    // Walks the bytes as code page 932, joining a lead byte with the byte after it as Code does.
    for (std::size_t i = 0; i < text.size(); ++i) {
      UINT code = static_cast<unsigned char>(text[i]);
      if (IsDBCSLeadByte(static_cast<unsigned char>(code)))
        code = code << 8 | static_cast<unsigned char>(text[++i]);
      sum += context.Metrics(code).gmCellIncX;
    }
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32A(context.dc(), text.data(), int(text.size()), &extent));
    EXPECT_EQ(extent.cx, sum);
    // 8 full-width, 3 half-width characters; synthetic bold widens each by a pixel.
    EXPECT_EQ(extent.cx, 8 * 32 + 3 * 16 + (bold ? 11 : 0)) << "bold " << bold;
  }
}

TEST(GdiGlyphs, SyntheticBoldGrowsTheCellUpwardWithItsGlyphs) {
  struct Case {
    LONG height;
    LONG strength; // pixels synthetic bold adds upward and to each advance
  };
  for (Case c : {Case{-32, 1}, Case{-48, 2}}) {
    FontContext plain(LogFont("ＭＳ 明朝", c.height));
    FontContext bold(LogFont("ＭＳ 明朝", c.height, true));
    TEXTMETRICA plainCell, boldCell;
    ASSERT_TRUE(GetTextMetricsA(plain.dc(), &plainCell));
    ASSERT_TRUE(GetTextMetricsA(bold.dc(), &boldCell));
    EXPECT_EQ(boldCell.tmAscent, plainCell.tmAscent + c.strength) << c.height;
    EXPECT_EQ(boldCell.tmDescent, plainCell.tmDescent) << c.height;
    EXPECT_EQ(boldCell.tmHeight, boldCell.tmAscent + boldCell.tmDescent) << c.height;
    // The leading is the cell less the em: plain at -32 it is 35 - 32 = 3, bold 36 - 32 = 4 since
    // the ascent grew by 1.
    EXPECT_EQ(boldCell.tmInternalLeading, boldCell.tmHeight + c.height) << c.height;
    const std::string text = win32::Utf8ToCp932("ぽ");
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32A(bold.dc(), text.data(), int(text.size()), &extent));
    EXPECT_EQ(extent.cy, boldCell.tmHeight);
    // The half-voiced mark reaches the ascent; its bold form grows above it by the strength.
    GLYPHMETRICS plainGlyph = plain.Metrics(Code("ぽ")), boldGlyph = bold.Metrics(Code("ぽ"));
    // The plain mark already reaches within the strength of the ascent, so its bold form must lift
    // the ascent to stay inside.
    EXPECT_GE(plainGlyph.gmptGlyphOrigin.y + c.strength, plainCell.tmAscent) << c.height;
    EXPECT_LE(boldGlyph.gmptGlyphOrigin.y, boldCell.tmAscent) << c.height;
  }
}

TEST(GdiGlyphs, SyntheticItalicSlantsWithoutChangingTheAdvance) {
  FontContext upright(LogFont("ＭＳ 明朝", -32));
  FontContext italic(LogFont("ＭＳ 明朝", -32, false, true));
  // A tall, narrow letter: its top leans right by a fifth of its height.
  GLYPHMETRICS plain = upright.Metrics('I'), slanted = italic.Metrics('I');
  EXPECT_GE(slanted.gmBlackBoxX, plain.gmBlackBoxX + 4);
  EXPECT_EQ(slanted.gmCellIncX, plain.gmCellIncX);
}

TEST(GdiGlyphs, FailsCleanlyWithoutAFontAndSurvivesAFontDeletedWhileSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  GLYPHMETRICS metrics;
  MAT2 identity = Identity();
  TEXTMETRICA textMetrics;
  // A DC with no font selected must fail rather than draw from some default.
  EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity),
            GDI_ERROR);
  EXPECT_FALSE(GetTextMetricsA(dc, &textMetrics));

  LOGFONTA logFont = LogFont("ＭＳ 明朝", -16);
  HFONT font = CreateFontIndirectA(&logFont);
  // The DC had no font before, so the previous object returned is null.
  EXPECT_EQ(SelectObject(dc, font), nullptr);
  EXPECT_TRUE(DeleteObject(font));
  // The first delete succeeds even while the font is selected; the second finds the handle gone.
  EXPECT_FALSE(DeleteObject(font));
  // The DC still answers for its text metrics after its selected font was deleted.
  EXPECT_TRUE(GetTextMetricsA(dc, &textMetrics));
  DeleteDC(dc);
}

} // namespace
