// The full-screen picture sent through the X server tile by tile shows, frame after frame,
// exactly what sending each whole frame shows, at the scales the saver meets.
#include "e2e_fixture.h"
#include "platform/vcl/form_widget_x11.h"
#include "tools/saver_snapshot/saver_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr int kTile = win32::ChangedTiles::kSize;

int TileColumns(int width) { return (width + kTile - 1) / kTile; }

// A picture the device presented, with its own flags: the tiles that changed since the picture
// presented before (numbered `since`).
struct Presented {
  QImage picture;
  std::vector<std::uint8_t> flags;
  std::uint64_t since;
  std::uint64_t number;
};

// The running saver's presents with the fireflies already about, each a little on from the last.
const std::vector<Presented> &SaverPresents() {
  static const std::vector<Presented> presents = [] {
    std::vector<Presented> kept;
    int frame = 0;
    saver_snapshot::RunSaverPresents(
        40, 7, [&](const QImage &picture, const win32::ChangedTiles &changes) {
          if (++frame <= 28 || !changes.flags)
            return;
          const int rows = (picture.height() + kTile - 1) / kTile;
          kept.push_back({picture,
                          {changes.flags, changes.flags + rows * changes.columns},
                          changes.since,
                          changes.picture});
        });
    return kept;
  }();
  return presents;
}

std::vector<QImage> SaverFrames() {
  std::vector<QImage> frames;
  for (const Presented &present : SaverPresents())
    frames.push_back(present.picture);
  return frames;
}

// The device's flags of the whole frame carried over to `part` of it: a tile of the part is
// flagged when any frame tile it overlaps is.
std::vector<std::uint8_t> FlagsOfPart(const Presented &present, const QRect &part) {
  const int frameColumns = TileColumns(present.picture.width());
  const int columns = TileColumns(part.width());
  const int rows = (part.height() + kTile - 1) / kTile;
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(columns) * rows);
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) {
      const int frameTile = (part.y() + y) / kTile * frameColumns + (part.x() + x) / kTile;
      flags[y / kTile * columns + x / kTile] |= present.flags[frameTile];
    }
  return flags;
}

// Shows the frame (with the tiles flagged as changed since picture `changes.since`, when given)
// and waits until the server has drawn it: the same frame shown again as unchanged waits for
// that and sends nothing more.
QImage ShowAndWait(vcl::ServerScaledPicture &picture, const QImage &frame,
                   const win32::ChangedTiles *changes, QSize placed) {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(frame.constBits());
  const int pitch = static_cast<int>(frame.bytesPerLine());
  const int columns = TileColumns(frame.width());
  const std::vector<std::uint8_t> none(static_cast<std::size_t>(columns) *
                                       ((frame.height() + kTile - 1) / kTile));
  const std::uint64_t number = changes ? changes->picture : 0;
  const win32::ChangedTiles unchanged{none.data(), columns, number, number};
  picture.Show(pixels, frame.width(), frame.height(), pitch, changes);
  picture.Show(pixels, frame.width(), frame.height(), pitch, changes ? &unchanged : nullptr);
  return support::Screenshot(support::ScreenRoot(), placed.width(), placed.height());
}

struct Placement {
  QRect part;   // of the saver's 800 x 600 frame
  QSize placed; // on the 1024 x 768 screen
};

enum class Sending { kFlaggedTiles, kComparedTiles, kWholeFrames };

// The screen after each of the saver's presents, sent as `sending` says: by the tiles the
// device flagged (counting from the frame the server holds from the second present on), by the
// tiles that compare unequal, or whole (the picture placed anew before each).
std::vector<QImage> ScreensOf(const Placement &placement, Sending sending) {
  auto picture = vcl::ServerScaledPicture::Create(support::ScreenRoot(), placement.part.size());
  if (!picture)
    return {};
  const QRect target(QPoint(0, 0), placement.placed);
  picture->Place(target);
  std::vector<QImage> screens;
  for (const Presented &present : SaverPresents()) {
    const QImage frame = present.picture.copy(placement.part);
    const std::vector<std::uint8_t> flags = FlagsOfPart(present, placement.part);
    const win32::ChangedTiles changes{flags.data(), TileColumns(frame.width()), present.since,
                                      present.number};
    if (sending == Sending::kWholeFrames)
      picture->Place(target);
    screens.push_back(ShowAndWait(
        *picture, frame, sending == Sending::kFlaggedTiles ? &changes : nullptr, placement.placed));
  }
  return screens;
}

// The device's flags chain from present to present and flag some tiles but not all, so that
// the flagged sending leaves most of the picture to them.
TEST(PresentedPicture, SaverPresentsFlagPartsOfTheFrame) {
  const std::vector<Presented> &presents = SaverPresents();
  ASSERT_EQ(presents.size(), 12u);
  ASSERT_FALSE(presents.front().picture.isNull()) << "the saver did not start";
  ASSERT_NE(presents.front().picture, presents.back().picture) << "the fireflies do not move";
  for (std::size_t i = 0; i < presents.size(); ++i) {
    const auto flagged = std::count(presents[i].flags.begin(), presents[i].flags.end(), 1);
    EXPECT_GT(flagged, 0) << "present " << i;
    EXPECT_LT(flagged, static_cast<long>(presents[i].flags.size()) / 2) << "present " << i;
    const std::uint64_t before = i == 0 ? presents[i].since : presents[i - 1].number;
    EXPECT_EQ(presents[i].since, before) << "present " << i;
  }
}

TEST(PresentedPicture, ChangedTilesShowWhatWholeFramesShow) {
  ASSERT_EQ(SaverPresents().size(), 12u);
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
    const std::vector<QImage> whole = ScreensOf(placement, Sending::kWholeFrames);
    ASSERT_EQ(whole.size(), SaverPresents().size()) << "no picture through the server";
    const std::vector<QImage> flagged = ScreensOf(placement, Sending::kFlaggedTiles);
    const std::vector<QImage> compared = ScreensOf(placement, Sending::kComparedTiles);
    ASSERT_EQ(flagged.size(), whole.size());
    ASSERT_EQ(compared.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_TRUE(flagged[i] == whole[i]) << "frame " << i << ", flagged";
      EXPECT_TRUE(compared[i] == whole[i]) << "frame " << i << ", compared";
    }
  }
}

// Flags count only from the frame the server holds: counted from another, every tile is
// compared; counted from it, tiles without a flag are not sent.
TEST(PresentedPicture, FlagsCountOnlyFromTheHeldFrame) {
  const std::vector<QImage> frames = SaverFrames();
  ASSERT_NE(frames.front(), frames.back());
  support::UsePrivateXServer();
  const QSize size = frames.front().size();
  auto picture = vcl::ServerScaledPicture::Create(support::ScreenRoot(), size);
  ASSERT_TRUE(picture);
  picture->Place(QRect(QPoint(0, 0), size));
  auto show = [&](const QImage &frame, std::uint64_t since, std::uint64_t number) {
    const int columns = TileColumns(size.width());
    const std::vector<std::uint8_t> none(static_cast<std::size_t>(columns) *
                                         ((size.height() + kTile - 1) / kTile));
    const win32::ChangedTiles changes{none.data(), columns, since, number};
    const win32::ChangedTiles again{none.data(), columns, number, number};
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(frame.constBits());
    picture->Show(pixels, size.width(), size.height(), static_cast<int>(frame.bytesPerLine()),
                  &changes);
    picture->Show(pixels, size.width(), size.height(), static_cast<int>(frame.bytesPerLine()),
                  &again);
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
