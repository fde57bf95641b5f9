// Feeds any bytes to the BMP loader as a picture for surfaces of three formats: every input must
// end in a loaded picture or in the loader's report, never in a crash, a hang, a read or write
// outside the surface or a runaway allocation.
#include "device/bmp_loader.h"
#include "device/debug_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The surface the texture loads would size from the headers, kept small.
RECT SurfaceSize(const std::uint8_t *data, std::size_t size) {
  RECT rect{0, 0, 8, 8};
  if (size < 54)
    return rect;
  std::uint8_t bytes[54];
  std::copy(data, data + 54, bytes);
  TZQBitmapHeaders headers = ParseBitmapHeaders(bytes);
  if (BitmapHeadersUsable(headers)) {
    rect.right = std::clamp(headers.biWidth, 1, 64);
    rect.bottom = std::clamp(headers.biHeight, 1, 64);
  }
  return rect;
}

void LoadInto(D3DFORMAT format, int bytesPerPixel, const RECT &rect, const std::uint8_t *data,
              std::size_t size) {
  int pitch = rect.right * bytesPerPixel;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * rect.bottom);
  D3DLOCKED_RECT locked{pitch, pixels.data()};
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Width = static_cast<UINT>(rect.right);
  desc.Height = static_cast<UINT>(rect.bottom);
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  LoadBMPToRect(locked, rect, desc, stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The loader's report only returns, and is never written to a log.
  HaltOnError = false;
  DebugMessage = false;
  RECT rect = SurfaceSize(data, size);
  LoadInto(D3DFMT_A8R8G8B8, 4, rect, data, size);
  LoadInto(D3DFMT_R5G6B5, 2, rect, data, size);
  LoadInto(D3DFMT_P8, 1, rect, data, size);
  return 0;
}
