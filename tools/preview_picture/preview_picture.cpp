// preview_picture FILE.jpg: the preview's still picture, a moment of the running saver made from
// its own frame (fireflies with their glows and red kana over the dimmed night), as a 430 x 240
// baseline JFIF JPEG. The whole 800 x 600 picture is squeezed into it; the preview form stretches
// it back into its host's window.
#include "tools/saver_snapshot/saver_snapshot.h"

#include <cstdio>

namespace {

constexpr int PreviewWidth = 430;
constexpr int PreviewHeight = 240;
// A second and a half into the first turn, with a seed whose fireflies spread over the picture.
constexpr int Frames = 60;
constexpr unsigned Seed = 7;

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: preview_picture FILE.jpg\n");
    return 2;
  }
  const QImage frame = saver_snapshot::RunSaver(Frames, Seed);
  if (frame.isNull()) {
    std::fprintf(stderr, "preview_picture: the saver drew no picture\n");
    return 1;
  }
  const QImage picture = saver_snapshot::Stretched(frame, QSize(PreviewWidth, PreviewHeight));
  if (!saver_snapshot::WriteBaselineJpeg(picture, argv[1])) {
    std::fprintf(stderr, "preview_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
