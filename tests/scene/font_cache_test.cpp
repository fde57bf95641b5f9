/*
 * Tests the writer's glyph cache against a fake glyph source that serves glyphs from a table and
 * counts renders, so each test can tell a cache hit from a new render. The fixture builds a 32-bit
 * writer whose cache holds 16 glyphs per bucket, a bold font of height −32, and helpers that fetch
 * a glyph and read one row of its pixels. The cases cover the cache key, buckets chosen by the
 * code's low byte, least-recently-used eviction, coverage turned into white pixels with alpha, row
 * padding, one-bit glyphs, empty and failed glyphs, and capacity checks.
 */
#include "scene/font_cache.h"

#include "scene/text_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The fake font's ascent. The cache turns the glyph origin, which counts up from the baseline,
// into a top offset: ascent minus origin.
constexpr LONG kAscent = 20;

// A glyph as the fake source hands it out: its black box, origin, advance and grey levels.
struct FakeGlyph {
  UINT Width = 2;
  UINT Height = 2;
  LONG OriginX = 1;
  LONG OriginTop = 15; // gmptGlyphOrigin.y, counted up from the baseline
  short Advance = 10;
  std::vector<unsigned char> Levels = {64, 64, 64, 64}; // Width x Height, top row first
};

// Glyphs from a table instead of a font; counts what it is asked.
class FakeGlyphSource : public TPVGlyphSource {
public:
  DWORD GetGlyphOutline(UINT Code, UINT Format, GLYPHMETRICS &Metrics, DWORD BufferSize,
                        void *Buffer, const MAT2 &) override {
    // Only the size query, which passes a null buffer, is counted, so each rendered glyph adds one
    // even though it makes two calls.
    if (Buffer == nullptr)
      ++Renders;
    if (Failing)
      return GDI_ERROR;
    const FakeGlyph &Glyph = Glyphs.count(Code) ? Glyphs[Code] : Default;
    Metrics.gmBlackBoxX = Glyph.Width;
    Metrics.gmBlackBoxY = Glyph.Height;
    Metrics.gmptGlyphOrigin = POINT{Glyph.OriginX, Glyph.OriginTop};
    Metrics.gmCellIncX = Glyph.Advance;
    Metrics.gmCellIncY = 0;
    // A glyph with no levels reports size 0 and writes nothing, as a space does.
    if (Glyph.Levels.empty())
      return 0;
    bool OneBit = Format == GGO_BITMAP;
    // Both formats pad rows to four bytes. A one-bit row packs 8 pixels per byte, so 10 pixels
    // take (10 + 7) / 8 = 2 bytes, padded to 4; a grey row takes one byte per pixel.
    DWORD RowBytes = OneBit ? ((Glyph.Width + 7) / 8 + 3) & ~3u : (Glyph.Width + 3) & ~3u;
    DWORD Size = ReportedSize != 0 ? ReportedSize : RowBytes * Glyph.Height;
    if (Buffer == nullptr)
      return Size;
    auto *Bytes = static_cast<unsigned char *>(Buffer);
    std::memset(Bytes, 0, BufferSize);
    for (UINT y = 0; y < Glyph.Height; ++y)
      for (UINT x = 0; x < Glyph.Width; ++x) {
        unsigned char Level = Glyph.Levels[y * Glyph.Width + x];
        // Levels of 32 or more set the pixel's bit, most significant bit first; pixel x is bit
        // 0x80 >> (x % 8) of byte x / 8.
        if (OneBit)
          Bytes[y * RowBytes + x / 8] |= Level >= 32 ? 0x80 >> (x % 8) : 0;
        else
          Bytes[y * RowBytes + x] = Level;
      }
    return Size;
  }
  bool GetTextMetrics(TEXTMETRICA &Metrics) override {
    Metrics = TEXTMETRICA{};
    Metrics.tmAscent = kAscent;
    return true;
  }

  std::map<UINT, FakeGlyph> Glyphs;
  FakeGlyph Default;
  int Renders = 0;
  bool Failing = false;
  DWORD ReportedSize = 0; // a source that claims fewer bytes than its black box needs
};

// The writer's last argument, 16, is the cache capacity that GetCapacity reads back, and the fake
// source replaces the real one before any lookup.
class FontCacheTest : public ::testing::Test {
protected:
  FontCacheTest() : Writer(nullptr, D3DFMT_A8R8G8B8, 16) {
    Writer.GetCache()->SetGlyphSource(&Source);
    Font.SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
    Font.SetHeight(-32);
    Font.SetStyle({fsBold});
  }

  TPVFontCacheData Get(std::int32_t Code, const TFont &FontToUse) {
    TPVFontCacheData Glyph;
    Writer.GetCache()->GetGlyph(Code, FontToUse, Glyph);
    return Glyph;
  }
  TPVFontCacheData Get(std::int32_t Code) { return Get(Code, Font); }

  // Copies Width × 4 bytes from the start of the row, so this only reads 32-bit pixel formats
  // correctly.
  static std::vector<DWORD> Pixels32(const TPVFontCacheData &Glyph, int Row) {
    std::vector<DWORD> Pixels(Glyph.Width);
    std::memcpy(Pixels.data(), Glyph.Pixels->data() + Row * Glyph.Pitch, Glyph.Width * 4);
    return Pixels;
  }

  FakeGlyphSource Source;
  TPVTextWriter Writer;
  TFont Font;
};

// A hit returns the same shared pixel block instead of a copy. Each variant changes exactly one
// part of the key and forces a new render, which also shows that names are compared case by case:
// "ms mincho" and "MS Mincho" each miss.
TEST_F(FontCacheTest, KeysByNameHeightAndStyleButNotCharacterSet) {
  TPVFontCacheData First = Get(0x82A0);
  ASSERT_EQ(Source.Renders, 1);

  TFont OtherCharset;
  OtherCharset.Assign(Font);
  OtherCharset.SetCharset(ANSI_CHARSET);
  OtherCharset.SetColor(clGreen);
  TPVFontCacheData Again = Get(0x82A0, OtherCharset);
  EXPECT_EQ(Source.Renders, 1) << "character set and colour are not part of the key";
  EXPECT_EQ(Again.Pixels, First.Pixels) << "a hit shares the cached pixel block";

  struct Variant {
    const char *What;
    void (*Change)(TFont &);
  };
  const Variant Variants[] = {
      {"name", [](TFont &F) { F.SetName(win32::Utf8ToCp932("ＭＳ ゴシック")); }},
      {"name in another case", [](TFont &F) { F.SetName("ms mincho"); }},
      {"name in that case", [](TFont &F) { F.SetName("MS Mincho"); }},
      {"height", [](TFont &F) { F.SetHeight(-48); }},
      {"style",
       [](TFont &F) {
         F.SetStyle({fsBold, fsItalic});
       }},
  };
  int Expected = 1;
  for (const Variant &V : Variants) {
    TFont Changed;
    Changed.Assign(Font);
    V.Change(Changed);
    Get(0x82A0, Changed);
    EXPECT_EQ(Source.Renders, ++Expected) << V.What;
  }
  // All six entries share code 0x82A0, so all six sit in bucket 0xA0.
  EXPECT_EQ(Writer.GetCache()->GetCount(0xA0), Expected);
}

// Buckets are chosen by the low byte only: 0x82A0 and 0xA0 both land in 0xA0, and nothing lands in
// 0x82. Asking again for either is a hit, so there are still only three renders.
TEST_F(FontCacheTest, CodesWithTheSameLowByteShareABucket) {
  Get(0x82A0);
  Get(0xA0);
  Get(0x41);
  EXPECT_EQ(Writer.GetCache()->GetCount(0xA0), 2);
  EXPECT_EQ(Writer.GetCache()->GetCount(0x41), 1);
  EXPECT_EQ(Writer.GetCache()->GetCount(0x82), 0);
  Get(0x82A0);
  Get(0xA0);
  EXPECT_EQ(Source.Renders, 3);
}

// Codes 0x8141 to 0x9041 fill bucket 0x41 to its 16. Touching 0x8141 again leaves 0x8241 as the
// least recently used, so the 17th code evicts 0x8241.
TEST_F(FontCacheTest, AFullBucketGivesUpItsLeastRecentlyUsedGlyph) {
  for (int k = 0; k < 16; ++k)
    Get(0x8100 + k * 0x100 + 0x41); // 16 codes of bucket 0x41, the first the oldest
  Get(0x8141);                      // looked up again: now the most recent
  ASSERT_EQ(Source.Renders, 16);
  Get(0xA041); // the 17th takes the place of the oldest, 0x8241
  EXPECT_EQ(Writer.GetCache()->GetCount(0x41), 16);
  Get(0x8141);
  EXPECT_EQ(Source.Renders, 17) << "the glyph looked up again stayed";
  Get(0x8241);
  EXPECT_EQ(Source.Renders, 18) << "the least recently used one went";
}

// With a capacity of 1, the second lookup reuses the only entry, but the copy held from the first
// lookup still points at its own pixels.
TEST_F(FontCacheTest, AHeldGlyphKeepsItsPixelsWhenItsEntryIsReused) {
  Writer.GetCache()->SetCapacity(1);
  Source.Glyphs[0x41].Levels = {64, 0, 0, 64};
  TPVFontCacheData Held = Get(0x41);
  Get(0x8141);
  ASSERT_EQ(Source.Renders, 2);
  EXPECT_EQ(Pixels32(Held, 0), (std::vector<DWORD>{0xFFFFFFFF, 0x00FFFFFF}));
  EXPECT_EQ(Pixels32(Held, 1), (std::vector<DWORD>{0x00FFFFFF, 0xFFFFFFFF}));
}

// Alpha is the level × 4, capped at 255: 64 → 0xFF, 63 → 0xFC, 1 → 0x04, 32 → 0x80, 16 → 0x40. The
// colour is always white. Pitch is 3 pixels × 4 bytes, and OriginY is 20 − 15 = 5.
TEST_F(FontCacheTest, CoverageLevelsBecomeAlphaOfWhitePixels) {
  Source.Glyphs['A'] = FakeGlyph{3, 2, -2, 15, 12, {64, 63, 0, 1, 32, 16}};
  TPVFontCacheData Glyph = Get('A');
  EXPECT_EQ(Glyph.Width, 3);
  EXPECT_EQ(Glyph.Height, 2);
  EXPECT_EQ(Glyph.Pitch, 12);
  EXPECT_EQ(Glyph.OriginX, -2);
  EXPECT_EQ(Glyph.OriginY, kAscent - 15);
  EXPECT_EQ(Glyph.AdvanceX, 12);
  EXPECT_EQ(Pixels32(Glyph, 0), (std::vector<DWORD>{0xFFFFFFFF, 0xFCFFFFFF, 0x00FFFFFF}));
  EXPECT_EQ(Pixels32(Glyph, 1), (std::vector<DWORD>{0x04FFFFFF, 0x80FFFFFF, 0x40FFFFFF}));
}

// In A4R4G4B4 each pixel takes two bytes stored little-endian. A full pixel is 0xFFFF, and a clear
// one is 0x0FFF (FF 0F): alpha 0, white. Three pixels take 6 bytes, and the row is padded with
// zeros to a pitch of 8.
TEST_F(FontCacheTest, RowsOfNarrowPixelsArePaddedWithZeros) {
  TPVTextWriter Narrow(nullptr, D3DFMT_A4R4G4B4, 16);
  Narrow.GetCache()->SetGlyphSource(&Source);
  Source.Glyphs['A'] = FakeGlyph{3, 1, 0, 15, 12, {64, 0, 64}};
  TPVFontCacheData Glyph;
  Narrow.GetCache()->GetGlyph('A', Font, Glyph);
  EXPECT_EQ(Glyph.Pitch, 8);
  EXPECT_EQ(*Glyph.Pixels, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0, 0}));
}

// With GrayLevel off the source is asked for GGO_BITMAP, and each pixel comes out fully opaque or
// fully clear.
TEST_F(FontCacheTest, OneBitGlyphsAreFullyOpaqueOrClear) {
  Writer.GetCache()->GrayLevel = false;
  Source.Glyphs['A'] = FakeGlyph{10, 1, 0, 15, 12, {64, 0, 0, 0, 0, 0, 0, 0, 0, 64}};
  TPVFontCacheData Glyph = Get('A');
  std::vector<DWORD> Row = Pixels32(Glyph, 0);
  EXPECT_EQ(Row.front(), 0xFFFFFFFFu);
  EXPECT_EQ(Row[1], 0x00FFFFFFu);
  EXPECT_EQ(Row.back(), 0xFFFFFFFFu) << "pixel 9 is bit 6 of the second byte";
}

// A glyph with no bitmap keeps its metrics, including its width of 1, and is still cached: the
// second lookup renders nothing.
TEST_F(FontCacheTest, ASpaceIsAnEntryWithMetricsAndNoPixels) {
  Source.Glyphs[' '] = FakeGlyph{1, 1, 0, 0, 16, {}};
  TPVFontCacheData Space = Get(' ');
  EXPECT_EQ(Space.Pixels, nullptr);
  EXPECT_EQ(Space.AdvanceX, 16);
  EXPECT_EQ(Space.Width, 1);
  Get(' ');
  EXPECT_EQ(Source.Renders, 1);
}

// A failed source call gives a glyph whose fields are all zero and whose pixels are null.
TEST_F(FontCacheTest, AGlyphThatCannotBeHadIsAnEmptyGlyph) {
  Source.Failing = true;
  TPVFontCacheData Failed = Get('A');
  EXPECT_EQ(Failed.Pixels, nullptr);
  EXPECT_EQ(Failed.Width, 0);
  EXPECT_EQ(Failed.Height, 0);
  EXPECT_EQ(Failed.AdvanceX, 0);
  EXPECT_EQ(Failed.OriginY, 0);

  // A bitmap smaller than its black box is not read past its end.
  Source.Failing = false;
  // The 8 × 8 grey glyph needs 64 bytes but reports 4, so no pixels are made.
  Source.ReportedSize = 4;
  Source.Glyphs['B'] = FakeGlyph{8, 8, 0, 15, 12, std::vector<unsigned char>(64, 64)};
  EXPECT_EQ(Get('B').Pixels, nullptr);
}

// Both the constructor and SetCapacity throw on a capacity below 1. A refused SetCapacity leaves
// the capacity at 16, and the cache keeps working.
TEST_F(FontCacheTest, ACapacityBelowOneIsRefused) {
  EXPECT_THROW(TPVFontCache(&Writer, 0), Exception);
  EXPECT_THROW(Writer.GetCache()->SetCapacity(-1), Exception);
  EXPECT_EQ(Writer.GetCache()->GetCapacity(), 16);
  Get('A');
  EXPECT_EQ(Writer.GetCache()->GetCount('A'), 1);
}

} // namespace
