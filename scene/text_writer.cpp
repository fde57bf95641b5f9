#include "scene/text_writer.h"

#include "device/pixel_format.h"
#include "platform/vcl/controls.h"

#include <algorithm>
#include <cstring>

namespace {

// The writer takes $FD..$FF as lead bytes too, which IsDBCSLeadByte does not: such a pair is
// looked up as one double-byte code.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// A row of glyph pixels for a texture of another format than the writer's: each pixel goes
// through its colour, so the row takes the texture's own width in bytes.
void ConvertRow(const std::uint8_t *Source, D3DFORMAT SourceFormat, std::uint8_t *Target,
                D3DFORMAT TargetFormat, int Count) {
  int SourceBpp = BitsPerPixel(SourceFormat) / 8;
  int TargetBpp = BitsPerPixel(TargetFormat) / 8;
  for (int x = 0; x < Count; ++x) {
    D3DCOLOR Color = PixelToARGB(LoadPixel(Source + x * SourceBpp, SourceBpp), SourceFormat);
    StorePixel(Target + x * TargetBpp, ARGBToPixel(Color, TargetFormat), TargetBpp);
  }
}

void CopyRun(const std::uint8_t *Source, D3DFORMAT SourceFormat, std::uint8_t *Target,
             D3DFORMAT TargetFormat, int Count) {
  if (SourceFormat == TargetFormat)
    std::memcpy(Target, Source, static_cast<std::size_t>(Count) * (BitsPerPixel(SourceFormat) / 8));
  else
    ConvertRow(Source, SourceFormat, Target, TargetFormat, Count);
}

// Pixels under an earlier glyph's box (an italic leans into its neighbour's): the later glyph's
// pixel replaces the earlier only where its coverage is at least as large, so neither glyph's
// ink is erased by the other's empty pixels.
void KeepLargerCoverage(const std::uint8_t *Source, D3DFORMAT SourceFormat, std::uint8_t *Target,
                        D3DFORMAT TargetFormat, int Count) {
  int SourceBpp = BitsPerPixel(SourceFormat) / 8;
  int TargetBpp = BitsPerPixel(TargetFormat) / 8;
  for (int x = 0; x < Count; ++x) {
    D3DCOLOR Later = PixelToARGB(LoadPixel(Source + x * SourceBpp, SourceBpp), SourceFormat);
    D3DCOLOR Earlier = PixelToARGB(LoadPixel(Target + x * TargetBpp, TargetBpp), TargetFormat);
    if ((Later >> 24) >= (Earlier >> 24))
      CopyRun(Source + x * SourceBpp, SourceFormat, Target + x * TargetBpp, TargetFormat, 1);
  }
}

// Marks the columns Left .. Left + Width - 1 of row y that lie in an earlier glyph's box.
void MarkOverlaps(const std::vector<RECT> &Drawn, int y, int Left, int Width,
                  std::vector<bool> &Overlapped) {
  Overlapped.assign(static_cast<std::size_t>(Width), false);
  for (const RECT &Box : Drawn) {
    if (y < Box.top || y >= Box.bottom)
      continue;
    int Begin = std::max<int>(Box.left, Left) - Left;
    int End = std::min<int>(Box.right, Left + Width) - Left;
    for (int x = Begin; x < End; ++x)
      Overlapped[static_cast<std::size_t>(x)] = true;
  }
}

} // namespace

TPVTextWriter::TPVTextWriter(TZQVexel *Vexel, D3DFORMAT Format, int CacheSize)
    : Vexel(Vexel), Format(Format) {
  Cache = std::make_unique<TPVFontCache>(this, CacheSize);
  Bitmap = std::make_unique<TBitmap>();
  TCanvas *Canvas = Bitmap->Canvas();
  Canvas->Font()->SetColor(clWhite);
  Canvas->Brush()->SetColor(clBlack);
  Canvas->Brush()->SetStyle(bsSolid);
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetWidth(4);
  Bitmap->SetHeight(4);
}

TPVTextWriter::~TPVTextWriter() = default;

void TPVTextWriter::DrawText(int X, int Y, const AnsiString &S, TZQTexture *Texture) {
  if (X >= static_cast<std::int64_t>(Texture->Width) ||
      Y >= static_cast<std::int64_t>(Texture->Height))
    return;
  // A texture that was never sized or loaded has no level to draw into.
  if (Texture->Texture == nullptr)
    return;
  D3DSURFACE_DESC Level;
  Texture->Texture->GetLevelDesc(0, &Level);
  int Pen = X;
  TPVFontCacheData Glyph;
  std::vector<RECT> Drawn;
  for (std::size_t i = 0; i < S.size();) {
    auto c = static_cast<unsigned char>(S[i]);
    std::int32_t Code = c;
    if (IsLeadByte(c) && i + 1 < S.size()) {
      Code = c * 256 + static_cast<unsigned char>(S[i + 1]);
      i += 2;
    } else {
      i += 1;
    }
    Cache->GetGlyph(Code, *GetFont(), Glyph);
    DrawGlyph(Glyph, Pen + Glyph.OriginX, Y + Glyph.OriginY, Texture, Level.Width, Level.Height,
              Drawn);
    Pen += Glyph.AdvanceX;
    if (Pen >= static_cast<std::int64_t>(Texture->Width))
      break;
  }
}

void TPVTextWriter::DrawGlyph(const TPVFontCacheData &Glyph, int gx, int gy, TZQTexture *Texture,
                              UINT LevelWidth, UINT LevelHeight, std::vector<RECT> &Drawn) {
  int gw = Glyph.Width, gh = Glyph.Height, SkipX = 0, SkipY = 0;
  if (!ClipSpan(gx, gw, 0, static_cast<int>(LevelWidth), SkipX) ||
      !ClipSpan(gy, gh, 0, static_cast<int>(LevelHeight), SkipY) || Glyph.Pixels == nullptr)
    return;
  D3DLOCKED_RECT Locked;
  if (FAILED(Texture->LockRect(0, RECT{gx, gy, gx + gw, gy + gh}, 0, Locked)))
    return; // a failed lock gives no pixels to write
  int Bpp = BitsPerPixel(Format) / 8;
  int TargetBpp = BitsPerPixel(Texture->Format) / 8;
  std::vector<bool> Overlapped;
  for (int r = 0; r < gh; ++r) {
    const std::uint8_t *Source =
        Glyph.Pixels->data() + static_cast<std::size_t>(SkipY + r) * Glyph.Pitch + SkipX * Bpp;
    auto *Target =
        static_cast<std::uint8_t *>(Locked.pBits) + static_cast<std::ptrdiff_t>(r) * Locked.Pitch;
    MarkOverlaps(Drawn, gy + r, gx, gw, Overlapped);
    // Runs of columns alike: outside earlier boxes a plain copy, under them the larger coverage.
    for (int Begin = 0, End = 0; Begin < gw; Begin = End) {
      bool Under = Overlapped[static_cast<std::size_t>(Begin)];
      while (End < gw && Overlapped[static_cast<std::size_t>(End)] == Under)
        ++End;
      auto Copy = Under ? KeepLargerCoverage : CopyRun;
      Copy(Source + Begin * Bpp, Format, Target + Begin * TargetBpp, Texture->Format, End - Begin);
    }
  }
  Texture->UnlockRect();
  Drawn.push_back(RECT{gx, gy, gx + gw, gy + gh});
}

bool TPVTextWriter::ClipSpan(int &Pos, int &Len, int Min, int Size, int &Skip) {
  Skip = 0;
  std::int64_t End = static_cast<std::int64_t>(Pos) + Len;
  std::int64_t Limit = static_cast<std::int64_t>(Min) + Size;
  if (Pos >= Limit || End <= Min)
    return false;
  if (Pos < Min) {
    Skip = Min - Pos;
    Len -= Skip;
    Pos = Min;
  }
  if (static_cast<std::int64_t>(Pos) + Len > Limit)
    Len = static_cast<int>(Limit - Pos);
  return true;
}
