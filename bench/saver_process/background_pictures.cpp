// Writes the backgrounds of the start-up bench into the folder given as its argument: camera
// photographs of 6000 x 4000, 8000 x 6000 and 9000 x 6000 and panoramas of 12000 x 3000,
// 16384 x 4096 and 30000 x 3000 (baseline, quality 90, a night scene with the fine noise of a
// sensor, so that they cost what a photograph costs to decode), and the headers alone of a
// picture claiming 65296 x 4099.
#include "tests/support/jpeg_builder.h"
#include "tools/jpeg_writer/jpeg_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> CameraPicture(int width, int height) {
  std::uint32_t noise = 2463534242u;
  const auto fillRow = [&](int y, std::uint8_t *pixel) {
    const double v = double(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      const double ridge = 0.62 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 31.0 + 1.0);
      const bool sky = v < ridge;
      double r = sky ? 20 + 30 * v : 25 + 20 * std::sin(u * 200.0) * std::sin(v * 150.0);
      double g = sky ? 30 + 40 * v : 60 + 25 * std::sin(u * 130.0 + v * 90.0);
      double b = sky ? 70 + 60 * v : 35;
      for (double channel : {r, g, b}) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        *pixel++ = static_cast<std::uint8_t>(std::lround(channel) + int(noise % 33) - 16);
      }
    }
  };
  return jpeg_writer::EncodeBaselineJpegByRows(width, height, fillRow, 90);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: background_pictures FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  struct Picture {
    const char *name;
    int width;
    int height;
  };
  for (Picture picture :
       {Picture{"camera_6000x4000", 6000, 4000}, Picture{"camera_8000x6000", 8000, 6000},
        Picture{"camera_9000x6000", 9000, 6000}, Picture{"panorama_12000x3000", 12000, 3000},
        Picture{"panorama_16384x4096", 16384, 4096}, Picture{"panorama_30000x3000", 30000, 3000}})
    if (!jpeg_writer::WriteFile(folder + picture.name + ".jpg",
                                CameraPicture(picture.width, picture.height)))
      return 1;
  return jpeg_writer::WriteFile(folder + "claims_65296x4099.jpg",
                                support::HeaderOnlyPicture(65296, 4099))
             ? 0
             : 1;
}
