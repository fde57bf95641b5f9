// saver_snapshot FRAMES SEED OUT.jpg WIDTHxHEIGHT ZOOM ...: runs the saver for FRAMES frames with
// the random seed SEED and writes its picture as baseline JPEGs: ZOOM 0 squeezes the whole
// picture into the size; ZOOM n takes the part n times the size with the most fireflies.
#include "tools/saver_snapshot/saver_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParseSize(const std::string &text, QSize &size) {
  int width = 0;
  int height = 0;
  if (std::sscanf(text.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return false;
  size = QSize(width, height);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: saver_snapshot FRAMES SEED OUT.jpg WIDTHxHEIGHT ZOOM ...\n");
    return 2;
  }
  const QImage frame = saver_snapshot::RunSaver(
      std::atoi(argv[1]), static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  if (frame.isNull()) {
    std::fprintf(stderr, "saver_snapshot: the saver drew no picture\n");
    return 1;
  }
  for (int i = 3; i < argc; i += 3) {
    QSize size;
    const int zoom = std::atoi(argv[i + 2]);
    if (!ParseSize(argv[i + 1], size) || zoom < 0) {
      std::fprintf(stderr, "saver_snapshot: bad size or zoom for %s\n", argv[i]);
      return 2;
    }
    const QImage picture = zoom == 0 ? saver_snapshot::Stretched(frame, size)
                                     : saver_snapshot::BrightestPart(frame, size, zoom);
    if (!saver_snapshot::WriteBaselineJpeg(picture, argv[i])) {
      std::fprintf(stderr, "saver_snapshot: cannot write %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
