// A form's picture painted with Qt (where the X server does not scale it) repaints only the tiles
// that changed, and still shows what a whole repaint shows.
#include "platform/vcl/form_widget.h"

#include "vcl_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kTile = win32::ChangedTiles::kSize;
// 7 x 5 tiles, the last column 4 pixels wide and the last row 6 high.
constexpr int kWidth = 100;
constexpr int kHeight = 70;
constexpr int kColumns = (kWidth + kTile - 1) / kTile;
constexpr int kRows = (kHeight + kTile - 1) / kTile;

// A picture the device presented and the tiles that changed since the one before.
struct Presented {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> flags;
};

// Noise, then pictures that each change a few tiles (in the cut last column and row too) to
// other noise: a tile painted from the wrong picture, or a pixel left out of the repaint, shows.
std::vector<Presented> ChangingPictures() {
  std::uint32_t seed = 7;
  const auto noise = [&seed] {
    return 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  };
  std::vector<Presented> pictures(1, {std::vector<std::uint32_t>(kWidth * kHeight), {}});
  for (std::uint32_t &pixel : pictures[0].pixels)
    pixel = noise();
  const std::vector<std::vector<int>> changedTiles = {
      {0, 1, 8}, {6, 13, 20, 34}, {28, 29, 30, 31, 32}, {17}, {3, 10, 11, 17, 18, 24}};
  for (const std::vector<int> &tiles : changedTiles) {
    Presented next{pictures.back().pixels, std::vector<std::uint8_t>(kColumns * kRows)};
    for (int tile : tiles) {
      next.flags[tile] = 1;
      for (int y = tile / kColumns * kTile; y < std::min((tile / kColumns + 1) * kTile, kHeight);
           ++y)
        for (int x = tile % kColumns * kTile; x < std::min((tile % kColumns + 1) * kTile, kWidth);
             ++x)
          next.pixels[y * kWidth + x] = noise();
    }
    pictures.push_back(std::move(next));
  }
  return pictures;
}

class TPictureForm : public TForm {
public:
  explicit TPictureForm(TComponent *owner) : TForm(owner) {}
};

// What the form's window holds once it has repainted what it asked for.
QImage Shown(QWidget *widget) {
  QCoreApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(widget->winId()).toImage();
}

// Keeps the area of each repaint of the widget.
class RepaintLog : public QObject {
public:
  std::vector<long> areas;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      long area = 0;
      for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
        area += static_cast<long>(rect.width()) * rect.height();
      areas.push_back(area);
    }
    return false;
  }
};

class FormWidgetTest : public VclTest {};

TEST_F(FormWidgetTest, APaintedPictureRepaintsOnlyTheChangedTilesAndShowsAWholeRepaint) {
  const std::vector<Presented> pictures = ChangingPictures();
  TPictureForm *form = nullptr;
  Application->CreateForm(form);
  win32::WindowSurface *surface = win32::FindWindowSurface(form->Handle());
  ASSERT_NE(surface, nullptr);
  QWidget *widget = form->Widget();
  RepaintLog repaints;
  widget->installEventFilter(&repaints);
  // In a window at 1:1, larger at an uneven scale and smaller; full screen (none given) on the
  // offscreen screen, with bars.
  for (const QSize size : {QSize(kWidth, kHeight), QSize(173, 97), QSize(61, 43), QSize()}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    if (size.isEmpty())
      surface->EnterFullScreen(kWidth, kHeight);
    else
      widget->resize(size);
    form->Show();
    // The whole repaints, which the repaints of changed tiles must match; at 1:1 they are the
    // pictures themselves.
    std::vector<QImage> whole;
    for (const Presented &picture : pictures) {
      surface->ShowImage(picture.pixels.data(), kWidth, kHeight, kWidth * 4, nullptr);
      whole.push_back(Shown(widget));
      if (size == QSize(kWidth, kHeight)) {
        const QImage presented(reinterpret_cast<const uchar *>(picture.pixels.data()), kWidth,
                               kHeight, kWidth * 4, QImage::Format_RGB32);
        EXPECT_TRUE(whole.back().convertToFormat(QImage::Format_RGB32) == presented)
            << "picture " << whole.size() - 1 << " repainted whole";
      }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const win32::ChangedTiles changes{i == 0 ? nullptr : pictures[i].flags.data(), kColumns,
                                        100 + i - 1, 100 + i};
      repaints.areas.clear();
      surface->ShowImage(pictures[i].pixels.data(), kWidth, kHeight, kWidth * 4, &changes);
      EXPECT_TRUE(Shown(widget) == whole[i]) << "picture " << i;
      ASSERT_EQ(repaints.areas.size(), 1u) << "picture " << i;
      if (i > 0) {
        EXPECT_LT(repaints.areas[0], widget->width() * widget->height() / 2) << "picture " << i;
      }
    }
    // Tiles changed since a picture the window does not hold say nothing: all of it repaints.
    const win32::ChangedTiles fromAnother{pictures[1].flags.data(), kColumns, 5, 200};
    surface->ShowImage(pictures[0].pixels.data(), kWidth, kHeight, kWidth * 4, &fromAnother);
    EXPECT_TRUE(Shown(widget) == whole[0]) << "changed since another picture";
    surface->LeaveFullScreen();
    form->Hide();
  }
}

} // namespace
