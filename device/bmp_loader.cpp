/*
 * LoadBMPToRect reads an uncompressed bitmap from a stream into an already locked surface. It
 * reads and checks the file header and info header, then reads the palette for an 8-bit source
 * going into a non-palette surface. It then reads the stored rows bottom-up and converts each
 * pixel into the surface's format. On any failure it logs through DebugLog or CheckD3DResult and
 * returns, leaving the surface unwritten or partly written. LoadBMP locks texture level 0 around
 * that call, and ParseBitmapHeaders and BitmapHeadersUsable let callers check headers on their
 * own.
 */
#include "device/bmp_loader.h"

#include "device/debug_log.h"
#include "device/pixel_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each palette entry holds 4 bytes, read as blue, green, red and one unused byte.
constexpr std::int64_t kPaletteSize = 256 * 4;

AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// The bytes are combined from last to first, so {0x34, 0x12} with count 2 gives 0x1234.
std::uint32_t LittleEndian(const std::uint8_t *bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

// Reads exactly `count` bytes; a short read counts as a failed read.
bool ReadAll(TStream &stream, void *buffer, std::int64_t count) {
  try {
    stream.ReadBuffer(buffer, count);
    return true;
  } catch (const Exception &) {
    return false;
  }
}

// What one picture row holds and where its pixels go.
struct RowLayout {
  // SrcBpp and DstBpp are bytes per pixel in the stream and in the surface. SrcRow is the stored
  // row length including padding. Pixels is how many pixels of each row are copied.
  std::int32_t SrcBpp;
  std::int32_t DstBpp;
  std::int64_t SrcRow;
  std::uint32_t Pixels;
  D3DFORMAT Format;
  const std::uint8_t *Palette;
};

// Each converter turns `Pixels` source pixels into pixels of the surface's format.
template <typename SourcePixel>
void ConvertPixels(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout,
                   SourcePixel toPixel) {
  for (std::uint32_t x = 0; x < layout.Pixels; ++x)
    StorePixel(line + x * layout.DstBpp, toPixel(row + x * layout.SrcBpp), layout.DstBpp);
}

void ConvertLine8(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout) {
  ConvertPixels(line, row, layout, [&](const std::uint8_t *index) {
    const std::uint8_t *entry = layout.Palette + 4 * index[0];
    return ColorToPixel(255, entry[2], entry[1], entry[0], layout.Format);
  });
}

void ConvertLine16(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout) {
  ConvertPixels(line, row, layout, [&](const std::uint8_t *word) {
    // A 16-bit source is read as A1R5G5B5, so its top bit becomes the alpha.
    return ARGBToPixel(PixelToARGB(LittleEndian(word, 2), D3DFMT_A1R5G5B5), layout.Format);
  });
}

void ConvertLine24(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout) {
  ConvertPixels(line, row, layout, [&](const std::uint8_t *bgr) {
    return ColorToPixel(255, bgr[2], bgr[1], bgr[0], layout.Format);
  });
}

void ConvertLine32(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout) {
  ConvertPixels(line, row, layout, [&](const std::uint8_t *bgra) {
    // The little-endian read turns the stored bytes B, G, R, A into 0xAARRGGBB.
    return ARGBToPixel(LittleEndian(bgra, 4), layout.Format);
  });
}

void ConvertLine(std::uint8_t *line, const std::uint8_t *row, const RowLayout &layout) {
  switch (layout.SrcBpp) {
  case 1:
    return ConvertLine8(line, row, layout);
  case 2:
    return ConvertLine16(line, row, layout);
  case 3:
    return ConvertLine24(line, row, layout);
  case 4:
    return ConvertLine32(line, row, layout);
  default:
    return;
  }
}

// Reads the rows bottom-up into the locked surface. Only the part of each row that lands in the
// rectangle is read; the rest of the row is skipped.
bool CopyRows(TStream &stream, const D3DLOCKED_RECT &locked, std::uint32_t rows,
              const RowLayout &layout) {
  // A P8 surface receives the palette indices unchanged, with no conversion.
  bool copyIndices = layout.Format == D3DFMT_P8;
  std::int64_t usedBytes = static_cast<std::int64_t>(layout.Pixels) * layout.SrcBpp;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(usedBytes));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(layout.Pixels) * layout.DstBpp);
  // The copy is limited to the pitch, so a converted line never writes beyond one surface row.
  std::size_t copy = std::min<std::size_t>(line.size(), static_cast<std::size_t>(locked.Pitch));
  auto *bits = static_cast<std::uint8_t *>(locked.pBits);
  // Bitmaps store their bottom row first, so with rows = 3 the rows read go to surface rows 2, 1
  // and 0 in that order.
  for (std::uint32_t r = rows; r-- > 0;) {
    if (!ReadAll(stream, row.data(), usedBytes))
      return false;
    // This skips the padding and any pixels right of the rectangle. A 24-bit picture 10 wide has
    // SrcRow 32; with Pixels = 8, 24 bytes are read and 8 skipped.
    stream.Seek(layout.SrcRow - usedBytes, soCurrent);
    const std::uint8_t *source = row.data();
    if (!copyIndices) {
      ConvertLine(line.data(), row.data(), layout);
      source = line.data();
    }
    if (copy > 0)
      std::memcpy(bits + static_cast<std::int64_t>(r) * locked.Pitch, source, copy);
  }
  return true;
}

} // namespace

// The fields come from fixed offsets in the 54 header bytes. Width and height are cast to signed,
// so stored negative values stay negative, and SidesUsable rejects them.
TZQBitmapHeaders ParseBitmapHeaders(const std::uint8_t (&bytes)[54]) {
  TZQBitmapHeaders headers;
  headers.bfType = static_cast<WORD>(LittleEndian(bytes, 2));
  headers.bfOffBits = LittleEndian(bytes + 10, 4);
  headers.biSize = LittleEndian(bytes + 14, 4);
  headers.biWidth = static_cast<std::int32_t>(LittleEndian(bytes + 18, 4));
  headers.biHeight = static_cast<std::int32_t>(LittleEndian(bytes + 22, 4));
  headers.biBitCount = static_cast<WORD>(LittleEndian(bytes + 28, 2));
  return headers;
}

namespace {

bool SidesUsable(const TZQBitmapHeaders &headers) {
  return headers.biSize >= BitmapInfoHeaderSize && headers.biWidth >= 0 &&
         headers.biWidth <= MaxBitmapSide && headers.biHeight >= 0 &&
         headers.biHeight <= MaxBitmapSide;
}

} // namespace

bool BitmapHeadersUsable(const TZQBitmapHeaders &headers) {
  return headers.bfType == BitmapSignature && SidesUsable(headers);
}

void LoadBMP(IDirect3DTexture9 *Texture, TStream &Stream) {
  D3DSURFACE_DESC desc{};
  Texture->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT locked{};
  // Level 0 is locked whole with no flags, and Rect is then built from the level's size.
  HRESULT lockResult = Texture->LockRect(0, &locked, nullptr, 0);
  CheckD3DResult(lockResult, Text("LoadBMP中にサーフェスがロックできませんでした"));
  // Without a locked area there is nothing to write into, and nothing to unlock.
  if (FAILED(lockResult))
    return;
  RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  LoadBMPToRect(locked, whole, desc, Stream);
  CheckD3DResult(Texture->UnlockRect(0), Text("LoadBMP中にサーフェスがアンロックできませんでした"));
}

void LoadBMPToRect(const D3DLOCKED_RECT &Locked, const RECT &Rect, const D3DSURFACE_DESC &Desc,
                   TStream &Stream) {
  // The start is remembered because bfOffBits and the palette position are measured from the
  // bitmap's first byte, which need not be the stream's first byte.
  std::int64_t start = Stream.GetPosition();
  std::uint8_t bytes[54] = {};
  if (!ReadAll(Stream, bytes, BitmapFileHeaderSize)) {
    DebugLog(Text("ビットマップの読みこみ中に、エラーが発生しました"));
    return;
  }
  if (LittleEndian(bytes, 2) != BitmapSignature) {
    DebugLog(Text("不正なBMPファイルです"));
    return;
  }
  if (!ReadAll(Stream, bytes + BitmapFileHeaderSize, BitmapInfoHeaderSize)) {
    DebugLog(Text("LoadBMP中に、読み込みエラーが発生しました"));
    return;
  }
  TZQBitmapHeaders headers = ParseBitmapHeaders(bytes);
  // The bit count is checked before it sets SrcBpp, so only 8 to 32 bits reach the layout.
  if (headers.biBitCount < 8 || headers.biBitCount > 32) {
    CheckD3DResult(
        1, Text("色数が8ビット～32ビットの範囲のビットマップを、LoadBMPには指定してください"));
    return;
  }
  // Sizes from outside are checked before any buffer is sized from them.
  if (!SidesUsable(headers)) {
    DebugLog(Text("不正なBMPファイルです"));
    return;
  }
  RowLayout layout{};
  layout.Format = Desc.Format;
  layout.DstBpp = BitsPerPixel(Desc.Format) / 8;
  layout.SrcBpp = headers.biBitCount / 8;
  std::uint8_t palette[kPaletteSize] = {};
  layout.Palette = palette;
  // A P8 surface accepts only an 8-bit source, and its palette is not read.
  if (Desc.Format == D3DFMT_P8) {
    if (layout.SrcBpp > 1) {
      CheckD3DResult(
          1,
          Text("8ビットパレット付きテクスチャに対して16ビット以上のBMPをロードする事は出来ません"));
      return;
    }
  } else if (layout.SrcBpp == 1) {
    // A longer info header puts the palette after its own end. A picture of fewer colours may
    // hold fewer entries, its pixels following at once: the entries not read stay zero.
    Stream.Seek(start + BitmapFileHeaderSize + headers.biSize, soBeginning);
    Stream.Read(palette, kPaletteSize);
  }
  Stream.Seek(start + headers.bfOffBits, soBeginning);

  std::int64_t width = headers.biWidth;
  std::int64_t height = headers.biHeight;
  // Rows are padded to a multiple of 4 bytes: a width of 5 at 24 bits gives 15 bytes, rounded up
  // to 16.
  layout.SrcRow = (width * layout.SrcBpp + 3) & ~std::int64_t{3};
  std::int64_t rectWidth = std::max<std::int64_t>(0, std::int64_t{Rect.right} - Rect.left);
  std::int64_t rectHeight = std::max<std::int64_t>(0, std::int64_t{Rect.bottom} - Rect.top);
  // Rows and pixels are clamped to whichever is smaller, the picture or the rectangle. Rows are
  // written from the start of the locked area.
  auto rows = static_cast<std::uint32_t>(std::min(rectHeight, height));
  layout.Pixels = static_cast<std::uint32_t>(std::min(rectWidth, width));
  // When the picture is taller than the rectangle, the rows stored first are skipped. These are
  // the bottom rows, so the top of the picture is kept: a height of 100 into a rectangle 60 high
  // skips 40 * SrcRow bytes.
  if (height > rows)
    Stream.Seek((height - rows) * layout.SrcRow, soCurrent);
  if (!CopyRows(Stream, Locked, rows, layout))
    DebugLog(Text("LoadBMP中に、読み込みエラーが発生しました"));
}
