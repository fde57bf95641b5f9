// The presented picture painted with Qt into the form's window: a window that is not full screen,
// and full screen where the X server cannot scale the picture.
#pragma once

#include "platform/vcl/picture_presenter.h"

#include <QImage>

class QWidget;

namespace vcl {

// Holds the whole picture and its number; only the rectangles that changed are copied in and
// repainted, and the window's repaints draw them from the picture held.
class PaintedPicture : public PicturePresenter {
public:
  explicit PaintedPicture(QWidget *window) : window_(window) {}

  bool Takes(QSize, bool) const override { return true; }
  void Place(const QRect &target) override { target_ = target; }
  void Show(const std::uint32_t *pixels, int width, int height, int pitch,
            const win32::ChangedTiles *changes) override;
  void Paint(QPainter &painter, const QRegion &region) const override;

private:
  // Copies the changed rectangles of a picture into the one held and repaints where they lie.
  void RepaintChanged(const std::uint8_t *pixels, int pitch, const win32::ChangedTiles *changes);

  QWidget *window_;
  QRect target_;
  QImage presented_;
  // The number of the picture held (0 when it came with none).
  std::uint64_t presentedPicture_ = 0;
};

} // namespace vcl
