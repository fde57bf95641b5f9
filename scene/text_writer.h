// Measures code page 932 text in a GDI font and draws it, glyph by glyph, into a texture. Glyph
// pixels come from the writer's glyph cache, white with the coverage as alpha, and replace the
// texture's pixels: the colour on screen is the vertex colour of the quad that shows the texture.
// Where a glyph's box overlaps one drawn before it in the same text, each pixel keeps the larger
// coverage of the two.
#pragma once

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/graphics.h"
#include "scene/font_cache.h"

#include <memory>
#include <vector>

class TPVTextWriter : public TObject {
public:
  // Glyphs are made in `Format`; the cache keeps CacheSize glyphs in each of its buckets.
  TPVTextWriter(TZQVexel *Vexel, D3DFORMAT Format, int CacheSize);
  ~TPVTextWriter() override;
  TPVTextWriter(const TPVTextWriter &) = delete;
  TPVTextWriter &operator=(const TPVTextWriter &) = delete;

  // The writer's own font: callers may change it directly.
  TFont *GetFont() { return Bitmap->Canvas()->Font(); }
  // Takes a copy of Value's attributes.
  void SetFont(const TFont &Value) { GetFont()->Assign(Value); }

  // Size of S set on one line in the writer's font.
  int TextWidth(const AnsiString &S) { return Bitmap->Canvas()->TextWidth(S); }
  int TextHeight(const AnsiString &S) { return Bitmap->Canvas()->TextHeight(S); }

  // Draws S with the pen starting at (X, Y), Y being the top of the text line. Glyphs are
  // clipped to level 0 of the texture; nothing is drawn once the pen reaches the image width.
  void DrawText(int X, int Y, const AnsiString &S, TZQTexture *Texture);

  // Clips the span (Pos, Len) to Min .. Min + Size; Skip is how much was cut at its start.
  // False when nothing of it is visible.
  static bool ClipSpan(int &Pos, int &Len, int Min, int Size, int &Skip);

  D3DFORMAT GetFormat() const { return Format; }
  TBitmap *GetBitmap() { return Bitmap.get(); }
  TPVFontCache *GetCache() { return Cache.get(); }

private:
  // Drawn holds the boxes of the text's glyphs drawn so far; the glyph adds its own.
  void DrawGlyph(const TPVFontCacheData &Glyph, int gx, int gy, TZQTexture *Texture,
                 UINT LevelWidth, UINT LevelHeight, std::vector<RECT> &Drawn);

  // Not owned, and never read: drawing goes through the texture.
  [[maybe_unused]] TZQVexel *Vexel;
  // Declared before the bitmap so that the bitmap is freed first.
  std::unique_ptr<TPVFontCache> Cache;
  std::unique_ptr<TBitmap> Bitmap;
  D3DFORMAT Format;
};
