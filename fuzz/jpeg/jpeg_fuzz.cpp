// Feeds any bytes to the JPEG image class as a stream and decodes them: every input must end in a
// decoded picture within the size limits (turned as its EXIF says), whose rows can all be read, or
// in EJPEG, never in a crash, a hang or a runaway allocation.
#include "platform/vcl/jpeg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TJPEGImage picture;
  try {
    picture.LoadFromStream(stream);
    picture.DIBNeeded();
  } catch (const EJPEG &) {
    return 0;
  }
  if (picture.Empty() || picture.Width() > MaxJPEGSide || picture.Height() > MaxJPEGSide ||
      std::size_t(picture.Width()) * picture.Height() > (std::size_t(1) << 28))
    std::abort();
  unsigned sum = 0;
  for (int y = 0; y < picture.Height(); ++y)
    sum += picture.RGBRow(y)[0] + picture.RGBRow(y)[picture.Width() * 3 - 1];
  return sum == 0xFFFFFFFF ? 1 : 0;
}
