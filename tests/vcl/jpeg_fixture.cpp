/*
 * Makes a baseline JPEG at quality 95 whose left half is pure red and right half pure blue, from
 * zero-filled packed RGB rows.
 */
#include "jpeg_fixture.h"

#include "tools/jpeg_writer/jpeg_writer.h"

std::vector<std::uint8_t> RedBluePicture(int width, int height) {
  std::vector<std::uint8_t> rows(std::size_t(width) * 3 * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With an odd width the extra column is blue; for example, width 5 gives 2 red columns.
      bool left = x < width / 2;
      std::uint8_t *pixel = &rows[(std::size_t(y) * width + x) * 3];
      pixel[0] = left ? 255 : 0;
      pixel[2] = left ? 0 : 255;
    }
  return jpeg_writer::EncodeBaselineJpeg(width, height, rows.data(), std::size_t(width) * 3, 95);
}
