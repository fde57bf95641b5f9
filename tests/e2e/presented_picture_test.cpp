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

// The tiles where `frame` differs from `before`, one flag each, as a present counts them.
std::vector<std::uint8_t> DifferingTiles(const QImage &before, const QImage &frame) {
  constexpr int kTile = win32::ChangedTiles::kSize;
  const int columns = (frame.width() + kTile - 1) / kTile;
  std::vector<std::uint8_t> flags(columns * ((frame.height() + kTile - 1) / kTile));
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (before.pixel(x, y) != frame.pixel(x, y))
        flags[y / kTile * columns + x / kTile] = 1;
  return flags;
}

// Shows the frame, with the tiles that changed since picture `shown` when `flags` are given, and
// waits until the server has drawn it (the next frame waits for that; this one is unchanged, so
// nothing more is sent).
void ShowAndWait(vcl::ServerScaledPicture &picture, const QImage &frame,
                 const std::vector<std::uint8_t> *flags, std::uint64_t &shown) {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(frame.constBits());
  const int pitch = static_cast<int>(frame.bytesPerLine());
  const int columns = (frame.width() + win32::ChangedTiles::kSize - 1) / win32::ChangedTiles::kSize;
  const std::vector<std::uint8_t> none(flags ? flags->size() : 0);
  const win32::ChangedTiles changed{flags ? flags->data() : nullptr, columns, shown, shown + 1};
  const win32::ChangedTiles unchanged{none.data(), columns, shown + 1, shown + 2};
  picture.Show(pixels, pitch, flags ? &changed : nullptr);
  picture.Show(pixels, pitch, flags ? &unchanged : nullptr);
  shown += 2;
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
    std::uint64_t shown = 1;
    // Each frame sent by the tiles that compare unequal, and by the tiles a present flags.
    for (const bool flagged : {false, true})
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const QImage frame = frames[i].copy(placement.part);
        const std::vector<std::uint8_t> flags =
            DifferingTiles(frames[i == 0 ? 0 : i - 1].copy(placement.part), frame);
        ShowAndWait(*picture, frame, flagged ? &flags : nullptr, shown);
        const QImage changedTiles =
            support::Screenshot(support::ScreenRoot(), placed.width(), placed.height());
        // Placed anew, the picture sends the whole frame.
        picture->Place(target);
        ShowAndWait(*picture, frame, nullptr, shown);
        const QImage wholeFrame =
            support::Screenshot(support::ScreenRoot(), placed.width(), placed.height());
        EXPECT_TRUE(changedTiles == wholeFrame) << "frame " << i << (flagged ? ", flagged" : "");
      }
  }
}

// Flags count only from the frame the server holds: counted from another, every tile is
// compared; counted from it, tiles without a flag are not sent.
TEST(PresentedPicture, FlagsCountOnlyFromTheHeldFrame) {
  const std::vector<QImage> &frames = SaverFrames();
  ASSERT_NE(frames.front(), frames.back());
  support::UsePrivateXServer();
  const QSize size = frames.front().size();
  auto picture = vcl::ServerScaledPicture::Create(support::ScreenRoot(), size);
  ASSERT_TRUE(picture);
  picture->Place(QRect(QPoint(0, 0), size));
  auto show = [&](const QImage &frame, std::uint64_t since, std::uint64_t number) {
    const std::vector<std::uint8_t> none(DifferingTiles(frame, frame).size());
    const int columns =
        (size.width() + win32::ChangedTiles::kSize - 1) / win32::ChangedTiles::kSize;
    const win32::ChangedTiles changes{none.data(), columns, since, number};
    const win32::ChangedTiles again{none.data(), columns, number, number};
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(frame.constBits());
    picture->Show(pixels, static_cast<int>(frame.bytesPerLine()), &changes);
    picture->Show(pixels, static_cast<int>(frame.bytesPerLine()), &again);
    return support::Screenshot(support::ScreenRoot(), size.width(), size.height());
  };
  const QImage first = show(frames.front(), 0, 10);
  EXPECT_TRUE(show(frames.back(), 10, 11) == first) << "no flags from the held frame";
  const QImage counted = show(frames.back(), 5, 12);
  picture->Place(QRect(QPoint(0, 0), size));
  EXPECT_TRUE(counted == show(frames.back(), 0, 13)) << "counted from a frame the server lacks";
  EXPECT_FALSE(counted == first);
}

} // namespace
} // namespace e2e
