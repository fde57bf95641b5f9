// The Qt widgets behind forms and plain controls (the layer's own, not the system's).
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/input_grab.h"
#include "platform/vcl/key_mapping.h"
#include "platform/vcl/picture_presenter.h"
#include "platform/vcl/screen_covers.h"
#include "platform/win32/window_surface.h"

#include <QWidget>

#include <memory>

namespace vcl {

// A form's window: shows what a device presents through one of its presenters (scaled to the
// client area; in full screen the mode's picture keeps its shape, with black bars), and hands
// input to the form as the VCL does. Shown full screen, it covers the other monitors and holds
// the keyboard and pointer.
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
  bool event(QEvent *event) override;
  void hideEvent(QHideEvent *event) override;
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
  // Lets go of the other monitors and of the keyboard and pointer.
  void LeaveDesktop();

  // The presenter for a picture of this size, made anew when the one at hand does not take it:
  // in full screen at the mode's size, once the window shows, the X server's scaled picture
  // where the display can do it, otherwise the painted picture.
  PicturePresenter &PresenterFor(QSize picture);
  void UsePresenter(std::unique_ptr<PicturePresenter> presenter);

  TForm *form_;
  // None until a picture is presented.
  std::unique_ptr<PicturePresenter> presenter_;
  bool serverPictureTried_ = false;
  bool fullScreen_ = false;
  // Whether the form has been told where the pointer is since the window was shown.
  bool pointerReported_ = false;
  ScreenCovers covers_;
  InputGrab grab_;
  QSize mode_;
  QRect normalGeometry_;
  TColor background_ = clBtnFace;
};

// Maps a VCL colour (system colours included) to Qt's.
QColor ToQColor(TColor color);

} // namespace vcl
