#include "scene/text_writer.h"

#include "device/pixel_format.h"
#include "scene_fixture.h"
#include "tests/support/golden.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr DWORD kSentinel = 0x12345678;
constexpr LONG kAscent = 10;

// Every code is a 3 x 2 glyph one pixel right of the pen and one below the line's top, with
// columns of alpha 64, 128 and 255, and an advance of 4; a space has no pixels.
class BlockGlyphSource : public TPVGlyphSource {
public:
  DWORD GetGlyphOutline(UINT Code, UINT, GLYPHMETRICS &Metrics, DWORD, void *Buffer,
                        const MAT2 &) override {
    if (Buffer == nullptr)
      Codes.push_back(Code);
    bool Space = Code == ' ';
    Metrics.gmBlackBoxX = Space ? 1 : 3;
    Metrics.gmBlackBoxY = Space ? 1 : 2;
    Metrics.gmptGlyphOrigin = POINT{OriginX, kAscent - 1};
    Metrics.gmCellIncX = static_cast<std::int16_t>(Advance);
    Metrics.gmCellIncY = 0;
    if (Space)
      return 0;
    if (Buffer != nullptr) {
      std::memcpy(Buffer, Levels, 4);
      std::memcpy(static_cast<unsigned char *>(Buffer) + 4, Levels, 4);
    }
    return 8;
  }
  bool GetTextMetrics(TEXTMETRICA &Metrics) override {
    Metrics = TEXTMETRICA{};
    Metrics.tmAscent = kAscent;
    return true;
  }

  std::vector<UINT> Codes;
  LONG OriginX = 1;
  LONG Advance = 4;
  unsigned char Levels[4] = {16, 32, 64, 0}; // the last is the row's padding
};

constexpr DWORD A0 = 0x00FFFFFF, A64 = 0x40FFFFFF, A128 = 0x80FFFFFF, A255 = 0xFFFFFFFF,
                S = kSentinel;

class TextWriterTest : public SceneFixture {
protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Writer = std::make_unique<TPVTextWriter>(Vexel, D3DFMT_A8R8G8B8, 16);
    Writer->GetCache()->SetGlyphSource(&Source);
  }
  void TearDown() override {
    Writer.reset();
    SceneFixture::TearDown();
  }

  // A texture of the image size whose every level-0 pixel is the sentinel.
  TZQTexture *SentinelTexture(UINT Width, UINT Height,
                              std::vector<D3DFORMAT> Formats = AlphaTextureFormats) {
    auto Texture = std::make_unique<TZQTexture>(Vexel, Formats, 0, D3DPOOL_MANAGED, 1, "");
    Texture->FillColor = kSentinel;
    Texture->SetSize(Width, Height);
    Textures.push_back(std::move(Texture));
    return Textures.back().get();
  }

  // Level 0 as rows of raw pixels.
  static std::vector<std::vector<DWORD>> Level(TZQTexture *Texture) {
    D3DLOCKED_RECT Locked;
    RECT All{0, 0, LONG(Texture->TexWidth), LONG(Texture->TexHeight)};
    EXPECT_EQ(Texture->LockRect(0, All, D3DLOCK_READONLY, Locked), D3D_OK);
    std::vector<std::vector<DWORD>> Rows(Texture->TexHeight, std::vector<DWORD>(Texture->TexWidth));
    for (UINT y = 0; y < Texture->TexHeight; ++y)
      for (UINT x = 0; x < Texture->TexWidth; ++x) {
        DWORD Pixel = 0;
        std::memcpy(&Pixel,
                    static_cast<std::uint8_t *>(Locked.pBits) + y * Locked.Pitch +
                        x * Texture->BytesPerPixel,
                    Texture->BytesPerPixel);
        Rows[y][x] = Pixel;
      }
    Texture->UnlockRect();
    return Rows;
  }

  BlockGlyphSource Source;
  std::unique_ptr<TPVTextWriter> Writer;
};

TEST(TextWriterClipSpan, ClipsBothEnds) {
  struct Case {
    int Pos, Len, Size;
    bool Visible;
    int ClippedPos, ClippedLen, Skip;
  };
  const Case Cases[] = {
      {2, 3, 8, true, 2, 3, 0},    // inside
      {-2, 5, 8, true, 0, 3, 2},   // cut at the start
      {6, 5, 8, true, 6, 2, 0},    // cut at the end
      {-2, 12, 8, true, 0, 8, 2},  // cut at both
      {8, 3, 8, false, 8, 3, 0},   // starts at the end
      {-3, 3, 8, false, -3, 3, 0}, // ends at the start
      {0, 0, 8, false, 0, 0, 0},   // empty
      {7, 1, 8, true, 7, 1, 0},    // the last pixel
  };
  for (const Case &C : Cases) {
    int Pos = C.Pos, Len = C.Len, Skip = -1;
    EXPECT_EQ(TPVTextWriter::ClipSpan(Pos, Len, 0, C.Size, Skip), C.Visible)
        << C.Pos << "," << C.Len;
    EXPECT_EQ(Pos, C.ClippedPos) << C.Pos << "," << C.Len;
    EXPECT_EQ(Len, C.ClippedLen) << C.Pos << "," << C.Len;
    EXPECT_EQ(Skip, C.Skip) << C.Pos << "," << C.Len;
  }
}

TEST_F(TextWriterTest, WalksCodePage932BytesAsTheFontCodes) {
  struct Case {
    const char *Bytes;
    std::vector<UINT> Codes;
  };
  const Case Cases[] = {
      {"\x82\xA0", {0x82A0}},                 // あ: a lead byte of the first range
      {"\x95\x5C", {0x955C}},                 // 表: its trail byte is "\"
      {"\xE0\x40\xFF\x41", {0xE040, 0xFF41}}, // lead bytes of the second range, up to FF
      {"\xB1", {0xB1}},                       // a half-width kana is one byte
      {"A\x82", {0x41, 0x82}},                // a lone lead byte at the end is drawn alone
      {"", {}},
  };
  for (const Case &C : Cases) {
    TPVTextWriter Fresh(Vexel, D3DFMT_A8R8G8B8, 16);
    Fresh.GetCache()->SetGlyphSource(&Source);
    Source.Codes.clear();
    Fresh.DrawText(0, 0, C.Bytes, SentinelTexture(64, 4));
    EXPECT_EQ(Source.Codes, C.Codes) << C.Bytes;
  }
}

TEST_F(TextWriterTest, GlyphsReplaceOnlyTheirOwnPixels) {
  TZQTexture *Texture = SentinelTexture(8, 4);
  Writer->DrawText(0, 0, "A A", Texture); // the space only moves the pen
  Writer->DrawText(0, 0, "", Texture);
  EXPECT_EQ(Level(Texture), (std::vector<std::vector<DWORD>>{
                                {S, S, S, S, S, S, S, S},
                                {S, A64, A128, A255, S, S, S, S},
                                {S, A64, A128, A255, S, S, S, S},
                                {S, S, S, S, S, S, S, S},
                            }));
}

TEST_F(TextWriterTest, WhereGlyphBoxesOverlapEachPixelKeepsTheLargerCoverage) {
  struct Case {
    const char *Name;
    unsigned char Levels[3];
    D3DFORMAT Format;
    std::vector<DWORD> Row; // the glyphs' rows; outside the boxes the sentinel stays
  };
  const DWORD s = ARGBToPixel(kSentinel, D3DFMT_A4R4G4B4);
  const Case Cases[] = {
      // Two glyphs 2 pixels apart: the later's empty first column lies on the earlier's ink.
      {"later empty", {0, 16, 64}, D3DFMT_A8R8G8B8, {S, A0, A64, A255, A64, A255, S, S}},
      {"later inked", {64, 16, 0}, D3DFMT_A8R8G8B8, {S, A255, A64, A255, A64, A0, S, S}},
      {"later weaker", {16, 32, 64}, D3DFMT_A8R8G8B8, {S, A64, A128, A255, A128, A255, S, S}},
      {"other format",
       {0, 16, 64},
       D3DFMT_A4R4G4B4,
       {s, 0x0FFF, 0x4FFF, 0xFFFF, 0x4FFF, 0xFFFF, s, s}},
  };
  for (const Case &C : Cases) {
    std::memcpy(Source.Levels, C.Levels, 3);
    Source.Advance = 2;
    TPVTextWriter Fresh(Vexel, D3DFMT_A8R8G8B8, 16);
    Fresh.GetCache()->SetGlyphSource(&Source);
    TZQTexture *Texture = SentinelTexture(8, 4, {C.Format});
    Fresh.DrawText(0, 0, "AB", Texture);
    std::vector<std::vector<DWORD>> Rows = Level(Texture);
    EXPECT_EQ(Rows[1], C.Row) << C.Name;
    EXPECT_EQ(Rows[2], C.Row) << C.Name;
    EXPECT_EQ(Rows[0], std::vector<DWORD>(8, C.Row[0])) << C.Name;
  }
}

TEST_F(TextWriterTest, GlyphsAreCutAtTheEdgesOfTheLevel) {
  TZQTexture *Texture = SentinelTexture(8, 4);
  Source.OriginX = -1;
  Writer->DrawText(0, 2, "A", Texture);  // from glyph column 1 on, at column 0; one row
  Writer->DrawText(7, -2, "B", Texture); // two columns and the lower row
  EXPECT_EQ(Level(Texture), (std::vector<std::vector<DWORD>>{
                                {S, S, S, S, S, S, A64, A128},
                                {S, S, S, S, S, S, S, S},
                                {S, S, S, S, S, S, S, S},
                                {A128, A255, S, S, S, S, S, S},
                            }));
}

TEST_F(TextWriterTest, NothingIsDrawnFromAPenOutsideTheImage) {
  TZQTexture *Texture = SentinelTexture(8, 4);
  std::vector<std::vector<DWORD>> Before = Level(Texture);
  Writer->DrawText(8, 0, "A", Texture);
  Writer->DrawText(0, 4, "A", Texture);
  Writer->DrawText(-20, 0, "A", Texture);
  EXPECT_EQ(Level(Texture), Before);
}

class PowerOfTwoTextWriterTest : public TextWriterTest {
protected:
  void ConfigureAdapter(d3d9::AdapterSettings &Settings) override {
    Settings.texturePow2Only = true;
  }
};

TEST_F(PowerOfTwoTextWriterTest, AGlyphStartedInsideTheImageReachesIntoTheMargin) {
  TZQTexture *Texture = SentinelTexture(6, 3); // an 8 x 4 texture
  ASSERT_EQ(Texture->TexWidth, 8u);
  Writer->DrawText(0, 0, "AAA", Texture); // the pen reaches 8 after the second glyph
  EXPECT_EQ(Level(Texture), (std::vector<std::vector<DWORD>>{
                                {S, S, S, S, S, S, S, S},
                                {S, A64, A128, A255, S, A64, A128, A255},
                                {S, A64, A128, A255, S, A64, A128, A255},
                                {S, S, S, S, S, S, S, S},
                            }));
  EXPECT_EQ(Source.Codes.size(), 1u) << "one glyph, rendered once";
}

TEST_F(TextWriterTest, ATextureOfAnotherFormatGetsItsOwnPixels) {
  TZQTexture *Texture = SentinelTexture(8, 1 + 2, {D3DFMT_A4R4G4B4});
  ASSERT_EQ(Texture->Format, D3DFMT_A4R4G4B4);
  Writer->DrawText(0, 0, "A", Texture);
  const DWORD s = ARGBToPixel(kSentinel, D3DFMT_A4R4G4B4);
  EXPECT_EQ(Level(Texture), (std::vector<std::vector<DWORD>>{
                                {s, s, s, s, s, s, s, s},
                                {s, 0x4FFF, 0x8FFF, 0xFFFF, s, s, s, s},
                                {s, 0x4FFF, 0x8FFF, 0xFFFF, s, s, s, s},
                            }));
}

TEST_F(TextWriterTest, ATextureWithoutPixelsOrAFailedLockIsLeftAlone) {
  TZQTexture Unsized(Vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 1, "");
  Unsized.Width = 8; // as if sized, with no Direct3D texture
  Unsized.Height = 4;
  Writer->DrawText(0, 0, "A", &Unsized);
  EXPECT_EQ(Unsized.Texture, nullptr);

  TZQTexture *Texture = SentinelTexture(8, 4);
  std::vector<std::vector<DWORD>> Before = Level(Texture);
  D3DLOCKED_RECT Held;
  ASSERT_EQ(Texture->Texture->LockRect(0, &Held, nullptr, 0), D3D_OK);
  Writer->DrawText(0, 0, "A", Texture); // the level is locked already: the writer's lock fails
  Texture->Texture->UnlockRect(0);
  EXPECT_EQ(Level(Texture), Before);
}

// Proverbs in the saver's two fonts with the real faces: each line as the saver makes a text
// texture, its alpha shown as grey.
class RealFontTextWriterTest : public SceneFixture {
protected:
  static TFont SaverFont() {
    TFont Font;
    Font.SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
    Font.SetCharset(SHIFTJIS_CHARSET);
    Font.SetHeight(-32);
    Font.SetStyle({fsBold});
    return Font;
  }

  QImage Line(TPVTextWriter &Writer, const AnsiString &Text) {
    return Drawn(Writer, 0, Text, Writer.TextWidth(Text), Writer.TextHeight(Text));
  }

  // Text drawn with the pen starting at (X, 0) into a clear texture of Width x Height.
  QImage Drawn(TPVTextWriter &Writer, int X, const AnsiString &Text, int Width, int Height) {
    TZQTexture *Texture = MakeTexture(Width, Height);
    Texture->Fill(RECT{0, 0, LONG(Texture->TexWidth), LONG(Texture->TexHeight)}, 0x00FFFFFF, false);
    Writer.DrawText(X, 0, Text, Texture);
    QImage Image(int(Texture->Width), int(Texture->Height), QImage::Format_Grayscale8);
    D3DLOCKED_RECT Locked;
    Texture->LockRect(0, RECT{0, 0, LONG(Texture->Width), LONG(Texture->Height)}, D3DLOCK_READONLY,
                      Locked);
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) {
        DWORD Pixel;
        std::memcpy(&Pixel, static_cast<std::uint8_t *>(Locked.pBits) + y * Locked.Pitch + x * 4,
                    4);
        Image.scanLine(y)[x] = static_cast<uchar>(PixelToARGB(Pixel, Texture->Format) >> 24);
      }
    Texture->UnlockRect();
    return Image;
  }

  static QImage Stacked(const std::vector<QImage> &Lines) {
    int Width = 0, Height = 0;
    for (const QImage &L : Lines) {
      Width = std::max(Width, L.width());
      Height += L.height();
    }
    QImage All(Width, Height, QImage::Format_Grayscale8);
    All.fill(0);
    int Top = 0;
    for (const QImage &L : Lines) {
      for (int y = 0; y < L.height(); ++y)
        std::memcpy(All.scanLine(Top + y), L.constScanLine(y), L.width());
      Top += L.height();
    }
    return All;
  }
};

TEST_F(RealFontTextWriterTest, DrawsAProverbLikeTheGoldenPicture) {
  TPVTextWriter CharWriter(Vexel, D3DFMT_A8R8G8B8, 16);
  CharWriter.SetFont(SaverFont());
  TPVTextWriter AnswerWriter(Vexel, D3DFMT_A8R8G8B8, 16);
  AnswerWriter.SetFont(SaverFont());
  AnswerWriter.GetFont()->SetSize(36);
  const AnsiString Reading = win32::Utf8ToCp932("さるもきからおちる");
  const AnsiString Written = win32::Utf8ToCp932("猿も木から落ちる");
  // Voiced kana reach the top of the line: their marks must show whole.
  const AnsiString Voiced = win32::Utf8ToCp932("すぎたるはおよばざるがごとし");
  const AnsiString HalfVoiced = win32::Utf8ToCp932("つきとすっぽん");
  QImage Picture = Stacked({Line(CharWriter, Reading), Line(CharWriter, Written),
                            Line(CharWriter, HalfVoiced), Line(AnswerWriter, Reading),
                            Line(AnswerWriter, Written), Line(AnswerWriter, Voiced)});

  EXPECT_EQ(support::CompareWithGolden("scene/proverb", Picture), "");
}

TEST_F(RealFontTextWriterTest, ItalicKanaKeepTheMarksTheirNeighboursLeanOver) {
  // The voiced marks of が, ざ and ぱ lie under the boxes of the kana after them.
  const AnsiString Text = win32::Utf8ToCp932("がござぱぷ");
  for (int Height : {-32, -48, -64}) {
    TPVTextWriter Writer(Vexel, D3DFMT_A8R8G8B8, 16);
    Writer.SetFont(SaverFont());
    Writer.GetFont()->SetName(win32::Utf8ToCp932("ＭＳ Ｐゴシック"));
    Writer.GetFont()->SetHeight(Height);
    Writer.GetFont()->SetStyle({fsBold, fsItalic});
    int Width = Writer.TextWidth(Text) - Height / 2, LineHeight = Writer.TextHeight(Text);
    QImage Whole = Drawn(Writer, 0, Text, Width, LineHeight);
    // Each kana drawn alone at its own pen position, the pictures laid over each other.
    QImage Alone(Width, LineHeight, QImage::Format_Grayscale8);
    Alone.fill(0);
    int Pen = 0;
    for (std::size_t i = 0; i < Text.size(); i += 2) {
      const AnsiString Kana = Text.substr(i, 2);
      QImage One = Drawn(Writer, Pen, Kana, Width, LineHeight);
      for (int y = 0; y < LineHeight; ++y)
        for (int x = 0; x < Width; ++x)
          Alone.scanLine(y)[x] = std::max(Alone.scanLine(y)[x], One.constScanLine(y)[x]);
      Pen += Writer.TextWidth(Kana);
    }
    auto Inked = [&](const QImage &Image) {
      int Count = 0;
      for (int y = 0; y < LineHeight; ++y)
        Count += int(std::count_if(Image.constScanLine(y), Image.constScanLine(y) + Width,
                                   [](uchar Alpha) { return Alpha != 0; }));
      return Count;
    };
    EXPECT_EQ(Inked(Whole), Inked(Alone)) << Height;
    EXPECT_TRUE(Whole == Alone) << Height;
  }
}

TEST_F(RealFontTextWriterTest, TextWidthIsTheSumOfTheGlyphAdvances) {
  TPVTextWriter Writer(Vexel, D3DFMT_A8R8G8B8, 16);
  Writer.SetFont(SaverFont());
  for (int Points : {0, 36}) {
    if (Points != 0)
      Writer.GetFont()->SetSize(Points);
    const AnsiString Text = win32::Utf8ToCp932("井の中の蛙 ﾀﾞｲｶｲを知らず");
    int Sum = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      std::int32_t Code = static_cast<unsigned char>(Text[i]);
      if (IsDBCSLeadByte(static_cast<unsigned char>(Code)))
        Code = Code * 256 + static_cast<unsigned char>(Text[++i]);
      TPVFontCacheData Glyph;
      Writer.GetCache()->GetGlyph(Code, *Writer.GetFont(), Glyph);
      Sum += Glyph.AdvanceX;
    }
    EXPECT_EQ(Writer.TextWidth(Text), Sum) << Points;
    EXPECT_GT(Sum, 0);
  }
}

} // namespace
