/*
 * TImage draws through a private QWidget holding a QImage copy of the JPEG's RGB rows. The control
 * keeps the picture and the stretch flag and passes each change to the widget, which repaints
 * itself.
 */
#include "platform/vcl/ext_ctrls.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class ImageWidget : public QWidget {
public:
  void SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
  }
  void SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    // A null image, from no picture or an empty one, paints nothing.
    if (picture_.isNull())
      return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched, the image is scaled to the widget's rectangle; otherwise it is drawn at its own
    // size from the top left and cut off at the edges.
    if (stretch_)
      painter.drawImage(rect(), picture_);
    else
      painter.drawImage(QPoint(0, 0), picture_);
  }

private:
  QImage picture_;
  bool stretch_ = false;
};

QImage ToQImage(const TJPEGImage &picture) {
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB888);
  // Each scan line takes Width*3 bytes, three per pixel in RGB888; a picture 100 wide copies 300
  // bytes per row.
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(image.scanLine(y), picture.RGBRow(y), std::size_t(picture.Width()) * 3);
  return image;
}

} // namespace

TImage::TImage(TComponent *AOwner) : TControl(AOwner) { SetWidget(new ImageWidget); }

TImage::~TImage() = default;

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  static_cast<ImageWidget *>(Widget())->SetStretch(stretch);
}

void TImage::SetPicture(std::unique_ptr<TJPEGImage> picture) {
  picture_ = std::move(picture);
  auto *widget = static_cast<ImageWidget *>(Widget());
  // Both no picture and an empty one become a null QImage, so the widget clears.
  widget->SetPicture(picture_ && !picture_->Empty() ? ToQImage(*picture_) : QImage());
}
