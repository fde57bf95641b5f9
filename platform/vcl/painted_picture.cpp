#include "platform/vcl/painted_picture.h"

#include "platform/vcl/changed_rectangles.h"

#include <QPainter>
#include <QWidget>

namespace vcl {

void PaintedPicture::Show(const std::uint32_t *pixels, int width, int height, int pitch,
                          const win32::ChangedTiles *changes) {
  if (presented_.size() != QSize(width, height)) {
    presented_ = QImage(width, height, QImage::Format_RGB32);
    presentedPicture_ = 0;
  }
  RepaintChanged(reinterpret_cast<const std::uint8_t *>(pixels), pitch, changes);
  presentedPicture_ = changes ? changes->picture : 0;
}

// Only the picture changes from one to the next, and only where its tiles changed; the bars are
// painted when the window is (exposed or resized, when Qt repaints what it asks for from the
// whole picture held).
void PaintedPicture::RepaintChanged(const std::uint8_t *pixels, int pitch,
                                    const win32::ChangedTiles *changes) {
  QRegion repainted;
  for (const QRect &rectangle :
       RectanglesToSend(pixels, pitch, changes, {presented_.size(), presentedPicture_})) {
    CopyRectangle(pixels, pitch, presented_.bits(), static_cast<int>(presented_.bytesPerLine()),
                  rectangle);
    repainted +=
        PlacedRectangle(rectangle, presented_.size(), target_.size()).translated(target_.topLeft());
  }
  window_->update(repainted);
}

// The picture is drawn whole once a repainted rectangle, clipped to it: Qt scales a picture
// clipped to one rectangle on its fast path, and one clipped to many on a slow one.
void PaintedPicture::Paint(QPainter &painter, const QRegion &region) const {
  for (const QRect &repainted : region) {
    painter.setClipRect(repainted);
    if (target_.size() == presented_.size())
      painter.drawImage(target_.topLeft(), presented_);
    else
      painter.drawImage(target_, presented_);
  }
}

} // namespace vcl
