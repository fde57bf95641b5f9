/*
 * Caches rendered glyph bitmaps for a text writer in buckets chosen by the low byte of the
 * character code. Each bucket holds up to Capacity entries, kept in most-recently-used order.
 * GetGlyph looks for an entry with the same code, font name, height and style. A hit moves to the
 * front; a miss takes the next free slot, or else the least recently used one, and renders it
 * through the glyph source. That source is the writer's device context unless another is set. The
 * coverage of each pixel becomes the alpha of a white pixel in the writer's format.
 */
#include "scene/font_cache.h"

#include "device/pixel_format.h"
#include "scene/text_writer.h"

namespace {

// The highest level GGO_GRAY8_BITMAP returns, in the range 0..64.
constexpr int kFullCoverage = 64;

// The writer's own device context, with the writer's font selected.
class TPVWriterGlyphSource : public TPVGlyphSource {
public:
  explicit TPVWriterGlyphSource(TPVTextWriter *Writer) : Writer(Writer) {}

  DWORD GetGlyphOutline(UINT Code, UINT Format, GLYPHMETRICS &Metrics, DWORD BufferSize,
                        void *Buffer, const MAT2 &Transform) override {
    return GetGlyphOutlineA(Handle(), Code, Format, &Metrics, BufferSize, Buffer, &Transform);
  }
  bool GetTextMetrics(TEXTMETRICA &Metrics) override {
    return GetTextMetricsA(Handle(), &Metrics) != FALSE;
  }

private:
  HDC Handle() { return Writer->GetBitmap()->Canvas()->Handle(); }

  TPVTextWriter *Writer;
};

MAT2 IdentityMatrix() {
  MAT2 matrix;
  matrix.eM11.value = 1;
  matrix.eM22.value = 1;
  return matrix;
}

// Level 64 is full coverage; below it the level is a quarter of the alpha.
std::uint8_t CoverageAlpha(int Level) {
  // Example: level 16 gives alpha 64, level 63 gives 252, and level 64 jumps to 255.
  return static_cast<std::uint8_t>(Level >= kFullCoverage ? 255 : Level * 4);
}

} // namespace

TPVFontCache::TPVFontCache(TPVTextWriter *Writer, int Capacity)
    : Writer(Writer), WriterSource(std::make_unique<TPVWriterGlyphSource>(Writer)),
      Source(WriterSource.get()) {
  SetCapacity(Capacity);
  GrayLevel = true;
}

TPVFontCache::~TPVFontCache() { Clear(); }

void TPVFontCache::SetCapacity(int Value) {
  // A miss takes the least recently used entry of its bucket, so a bucket needs one at least.
  if (Value < 1)
    throw Exception(win32::Utf8ToCp932("グリフキャッシュの容量は1以上にしてください"));
  // Changing the capacity drops every cached glyph.
  Clear();
  Capacity = Value;
  for (auto &Bucket : Buckets)
    Bucket.assign(Capacity, TPVFontCacheData{});
  Counts.fill(0);
}

void TPVFontCache::Clear() {
  for (auto &Bucket : Buckets)
    std::vector<TPVFontCacheData>().swap(Bucket);
  Counts.fill(0);
}

void TPVFontCache::SetGlyphSource(TPVGlyphSource *Source) {
  this->Source = Source != nullptr ? Source : WriterSource.get();
}

void TPVFontCache::GetGlyph(std::int32_t Code, const TFont &Font, TPVFontCacheData &Glyph) {
  // Example: code 0x82A0 goes to bucket 0xA0.
  int b = Code & 0xFF;
  std::vector<TPVFontCacheData> &Bucket = Buckets[b];
  for (int i = 0; i < Counts[b]; ++i) {
    const TPVFontCacheData &Entry = Bucket[i];
    if (Entry.Code == Code && Entry.FontName == Font.Name() && Entry.FontHeight == Font.Height() &&
        Entry.FontStyle == Font.Style()) {
      Glyph = Entry;
      MoveToFront(b, i);
      return;
    }
  }
  // With Capacity 16 and a full bucket, slot 15 (the least recently used) is rotated to the front
  // and overwritten; otherwise the first unused slot is rotated in.
  if (Counts[b] == Capacity) {
    MoveToFront(b, Capacity - 1);
  } else {
    MoveToFront(b, Counts[b]);
    ++Counts[b];
  }
  TPVFontCacheData &Front = Bucket[0];
  // The old pixels are dropped first, so a failed render leaves the entry with none.
  Front.Pixels.reset();
  Front.Code = Code;
  Front.FontName = Font.Name();
  Front.FontHeight = Font.Height();
  Front.FontStyle = Font.Style();
  RenderGlyph(Front);
  Glyph = Front;
}

void TPVFontCache::MoveToFront(int Bucket, int Index) {
  if (Index == 0)
    return;
  auto &Entries = Buckets[Bucket];
  TPVFontCacheData Taken = std::move(Entries[Index]);
  for (int i = Index; i > 0; --i)
    Entries[i] = std::move(Entries[i - 1]);
  Entries[0] = std::move(Taken);
}

void TPVFontCache::RenderGlyph(TPVFontCacheData &Entry) {
  GLYPHMETRICS Metrics;
  TEXTMETRICA TextMetrics;
  UINT Format = GrayLevel ? GGO_GRAY8_BITMAP : GGO_BITMAP;
  // This first call, with no buffer, only fetches the metrics and the size that the bitmap needs.
  DWORD Size = Source->GetGlyphOutline(static_cast<UINT>(Entry.Code), Format, Metrics, 0, nullptr,
                                       IdentityMatrix());
  // A glyph that cannot be had stays in the cache as an empty glyph that takes no room.
  if (Size == GDI_ERROR || !Source->GetTextMetrics(TextMetrics)) {
    Entry.Width = Entry.Height = Entry.Pitch = 0;
    Entry.OriginX = Entry.OriginY = Entry.AdvanceX = Entry.AdvanceY = 0;
    return;
  }
  int Bpp = BitsPerPixel(Writer->GetFormat()) / 8;
  Entry.Width = static_cast<std::int32_t>(Metrics.gmBlackBoxX);
  Entry.Height = static_cast<std::int32_t>(Metrics.gmBlackBoxY);
  // Rows are padded to 4 bytes: 13 pixels at 4 bytes each give 52, and at 2 bytes each give 26,
  // which rounds up to 28.
  Entry.Pitch = (Entry.Width * Bpp + 3) & ~3;
  Entry.OriginX = Metrics.gmptGlyphOrigin.x;
  // Turns the origin's height above the baseline into rows below the cell top: an ascent of 28 and
  // an origin of 24 give 4.
  Entry.OriginY = TextMetrics.tmAscent - Metrics.gmptGlyphOrigin.y;
  Entry.AdvanceX = Metrics.gmCellIncX;
  Entry.AdvanceY = Metrics.gmCellIncY;
  // A size of 0, as for a glyph with no ink, keeps the metrics and the advance but no pixels.
  if (Size == 0 || !RenderPixels(Entry, Size))
    Entry.Pixels.reset();
}

bool TPVFontCache::RenderPixels(TPVFontCacheData &Entry, DWORD Size) {
  // The rows GDI returns are DWORD-aligned: 13 pixels take 16 bytes in gray (one byte each), or 2
  // bytes padded to 4 in monochrome.
  int RowBytes = GrayLevel ? (Entry.Width + 3) & ~3 : ((Entry.Width + 7) / 8 + 3) & ~3;
  // The rows are read as the black box says; a smaller bitmap would be read past its end.
  if (static_cast<std::uint64_t>(RowBytes) * Entry.Height > Size)
    return false;
  std::vector<std::uint8_t> Buffer(Size);
  GLYPHMETRICS Metrics;
  if (Source->GetGlyphOutline(static_cast<UINT>(Entry.Code),
                              GrayLevel ? GGO_GRAY8_BITMAP : GGO_BITMAP, Metrics, Size,
                              Buffer.data(), IdentityMatrix()) == GDI_ERROR)
    return false;
  D3DFORMAT Format = Writer->GetFormat();
  int Bpp = BitsPerPixel(Format) / 8;
  std::array<DWORD, kFullCoverage + 1> LevelPixels;
  // The 65 possible pixels are converted once per glyph rather than once per pixel.
  for (int Level = 0; Level <= kFullCoverage; ++Level)
    LevelPixels[Level] = ColorToPixel(CoverageAlpha(Level), 255, 255, 255, Format);
  auto Pixels = std::make_shared<std::vector<std::uint8_t>>(
      static_cast<std::size_t>(Entry.Pitch) * Entry.Height, 0);
  for (int y = 0; y < Entry.Height; ++y) {
    std::uint8_t *Row = Pixels->data() + static_cast<std::size_t>(y) * Entry.Pitch;
    for (int x = 0; x < Entry.Width; ++x) {
      int Level = GrayLevel ? std::min<int>(Buffer[static_cast<std::size_t>(y) * RowBytes + x],
                                            kFullCoverage)
                            : GetPixelBit(Buffer.data(), RowBytes, x, y) * kFullCoverage;
      StorePixel(Row + x * Bpp, LevelPixels[Level], Bpp);
    }
  }
  Entry.Pixels = std::move(Pixels);
  return true;
}

std::uint8_t TPVFontCache::GetPixelBit(const std::uint8_t *Source, int RowBytes, int X,
                                       int Y) const {
  // Bits run from the most significant bit first: X = 10 reads byte 1 of the row, shifted right by
  // 5.
  return (Source[static_cast<std::size_t>(Y) * RowBytes + X / 8] >> (7 - X % 8)) & 1;
}
