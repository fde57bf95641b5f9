// The glyph cache of a text writer: each character code in a font is rendered once, in 65 grey
// levels, into a block of white pixels in the writer's format with the coverage as alpha, and
// kept in one of 256 buckets chosen by the code's low byte, most recently used first.
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/win32/gdi_glyphs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TPVTextWriter;

struct TPVFontCacheData {
  // Height rows of Pitch bytes, top row first; shared by every copy of the record, and null for a
  // glyph without pixels.
  std::shared_ptr<const std::vector<std::uint8_t>> Pixels;
  std::int32_t Code = 0;
  AnsiString FontName;
  std::int32_t FontHeight = 0;
  TFontStyles FontStyle;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Pitch = 0;
  std::int32_t OriginX = 0; // pen to the black box's left edge
  std::int32_t OriginY = 0; // top of the text line to the black box's top
  std::int32_t AdvanceX = 0;
  std::int32_t AdvanceY = 0;
};

// Where rendered glyphs come from: the writer's device context, or a stand-in a test sets.
class TPVGlyphSource {
public:
  virtual ~TPVGlyphSource() = default;
  virtual DWORD GetGlyphOutline(UINT Code, UINT Format, GLYPHMETRICS &Metrics, DWORD BufferSize,
                                void *Buffer, const MAT2 &Transform) = 0;
  virtual bool GetTextMetrics(TEXTMETRICA &Metrics) = 0;
};

class TPVFontCache {
public:
  static constexpr int BucketCount = 256;

  // Capacity is the number of glyphs per bucket; below 1 it raises Exception.
  TPVFontCache(TPVTextWriter *Writer, int Capacity);
  ~TPVFontCache();
  TPVFontCache(const TPVFontCache &) = delete;
  TPVFontCache &operator=(const TPVFontCache &) = delete;

  // Drops every glyph and makes 256 empty buckets of Value entries; below 1 it raises Exception
  // and keeps the cache as it was.
  void SetCapacity(int Value);
  // The key is the code with Font's name, height and style; rendering uses the font selected in
  // the writer's device context, which must be Font.
  void GetGlyph(std::int32_t Code, const TFont &Font, TPVFontCacheData &Glyph);

  int GetCapacity() const { return Capacity; }
  int GetCount(int Bucket) const { return Counts[Bucket]; }
  // Replaces the writer's device context as the glyph source; null goes back to it. Not owned.
  void SetGlyphSource(TPVGlyphSource *Source);

  // Grey-level rendering; false selects one-bit glyphs.
  bool GrayLevel = true;

private:
  // Releases every glyph and bucket; the buckets must be made again before the next lookup, so
  // only the destructor and SetCapacity call it.
  void Clear();
  void MoveToFront(int Bucket, int Index);
  void RenderGlyph(TPVFontCacheData &Entry);
  bool RenderPixels(TPVFontCacheData &Entry, DWORD Size);
  std::uint8_t GetPixelBit(const std::uint8_t *Source, int RowBytes, int X, int Y) const;

  TPVTextWriter *Writer;
  std::array<std::int32_t, BucketCount> Counts{};
  std::array<std::vector<TPVFontCacheData>, BucketCount> Buckets;
  int Capacity = 0;
  std::unique_ptr<TPVGlyphSource> WriterSource;
  TPVGlyphSource *Source = nullptr;
};
