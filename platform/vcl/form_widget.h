// The Qt widgets behind forms and plain controls (the layer's own, not the system's).
#pragma once

#include "platform/vcl/form_widget_x11.h"
#include "platform/vcl/forms.h"
#include "platform/win32/window_surface.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace vcl {

// The VCL's shift state of the keys and mouse buttons held.
TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// A form's window: draws what a device presents (scaled to the client area; in full screen the
// mode's picture keeps its shape, with black bars), and hands input to the form as the VCL does.
class FormWidget : public QWidget, public win32::WindowSurface {
public:
  explicit FormWidget(TForm *form);
  ~FormWidget() override;

  void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                 const win32::ChangedTiles *changes) override;
  void EnterFullScreen(int width, int height) override;
  void LeaveFullScreen() override;
  SIZE ClientSize() const override;

  bool InFullScreen() const { return fullScreen_; }
  // Shows the window as it should be: full screen when a full-screen mode is on.
  void ShowAsDue();
  void SetBackground(TColor color) { background_ = color; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  // Where the presented picture lies in the widget.
  QRect PictureRect() const;
  // A widget position as the form counts it (in full screen, in the mode's pixels).
  QPoint FormPosition(QPointF position) const;
  // Tells the form where the pointer is, as a move to there.
  void ReportPointer();

  // Hands a presented picture to the X server when it can scale it; true when it did.
  bool ShowThroughServer(const std::uint32_t *pixels, int width, int height, int pitch,
                         const win32::ChangedTiles *changes);

  // Copies the changed rectangles of a picture into the one held and repaints where they lie.
  void RepaintChanged(const std::uint8_t *pixels, int pitch, const win32::ChangedTiles &changes);

  TForm *form_;
  // The picture painted with Qt (where the X server does not scale it), and its number (0 when
  // it came with none).
  QImage presented_;
  std::uint64_t presentedPicture_ = 0;
  std::unique_ptr<ServerScaledPicture> serverPicture_;
  bool serverPictureTried_ = false;
  bool fullScreen_ = false;
  // Whether the form has been told where the pointer is since the window was shown.
  bool pointerReported_ = false;
  QSize mode_;
  QRect normalGeometry_;
  TColor background_ = clBtnFace;
};

// Maps a VCL colour (system colours included) to Qt's.
QColor ToQColor(TColor color);

} // namespace vcl
