// The full-screen picture sent through the X server tile by tile shows, frame after frame,
// exactly what sending each whole frame shows, at the scales the saver meets.
#include "e2e_fixture.h"
#include "platform/vcl/form_widget_x11.h"
#include "tools/saver_snapshot/saver_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

// Frames of the running saver with the fireflies already about, each a little on from the last.
const std::vector<QImage> &SaverFrames() {
  static const std::vector<QImage> frames = [] {
    std::vector<QImage> kept;
    int frame = 0;
    saver_snapshot::RunSaver(40, 7, [&](const QImage &picture) {
      if (++frame > 28)
        kept.push_back(picture);
    });
    return kept;
  }();
  return frames;
}

// Shows the frame and waits until the server has drawn it (the next frame waits for that; this
// one is unchanged, so nothing more is sent).
void ShowAndWait(vcl::ServerScaledPicture &picture, const QImage &frame) {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(frame.constBits());
  picture.Show(pixels, static_cast<int>(frame.bytesPerLine()));
  picture.Show(pixels, static_cast<int>(frame.bytesPerLine()));
}

struct Placement {
  QRect part;   // of the saver's 800 x 600 frame
  QSize placed; // on the 1024 x 768 screen
};

TEST(PresentedPicture, ChangedTilesShowWhatWholeFramesShow) {
  const std::vector<QImage> &frames = SaverFrames();
  ASSERT_EQ(frames.size(), 12u);
  ASSERT_FALSE(frames.front().isNull()) << "the saver did not start";
  ASSERT_NE(frames.front(), frames.back()) << "the fireflies do not move";
  support::UsePrivateXServer();
  // 1:1, smaller, the 1024 x 768 screen, an uneven scale, and a part scaled as much as the whole
  // frame is on a 3840 x 2160 screen.
  const Placement placements[] = {{{0, 0, 800, 600}, {800, 600}},
                                  {{0, 0, 800, 600}, {640, 480}},
                                  {{0, 0, 800, 600}, {1024, 768}},
                                  {{0, 0, 800, 600}, {1003, 757}},
                                  {{258, 193, 284, 213}, {1024, 768}}};
  for (const Placement &placement : placements) {
    const QSize placed = placement.placed;
    SCOPED_TRACE(std::to_string(placed.width()) + " x " + std::to_string(placed.height()));
    auto picture = vcl::ServerScaledPicture::Create(support::ScreenRoot(), placement.part.size());
    ASSERT_TRUE(picture);
    const QRect target(QPoint(0, 0), placed);
    picture->Place(target);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const QImage frame = frames[i].copy(placement.part);
      ShowAndWait(*picture, frame);
      const QImage changedTiles =
          support::Screenshot(support::ScreenRoot(), placed.width(), placed.height());
      // Placed anew, the picture sends the whole frame.
      picture->Place(target);
      ShowAndWait(*picture, frame);
      const QImage wholeFrame =
          support::Screenshot(support::ScreenRoot(), placed.width(), placed.height());
      EXPECT_TRUE(changedTiles == wholeFrame) << "frame " << i;
    }
  }
}

} // namespace
} // namespace e2e
