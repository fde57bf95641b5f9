#include "platform/vcl/form_widget.h"

#include "platform/vcl/changed_rectangles.h"

#include "platform/win32/cp932.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vcl {
namespace {

// Windows virtual-key codes of the Qt keys the system can be told about.
WORD VirtualKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<WORD>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  default:
    return 0;
  }
}

// The character bytes a key types, as the VCL's OnKeyPress sees them: printable characters (in
// code page 932, one call per byte), Backspace, Tab, Enter, Escape and Ctrl+letter; nothing for
// Delete, arrows, function keys or modifiers alone.
std::string TypedBytes(const QKeyEvent &event) {
  int key = event.key();
  if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
    return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
  switch (key) {
  case Qt::Key_Backspace:
    return "\b";
  case Qt::Key_Tab:
    return "\t";
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return "\r";
  case Qt::Key_Escape:
    return "\x1b";
  default:
    break;
  }
  std::u16string text = event.text().toStdU16String();
  std::u16string printable;
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F)
      printable += c;
  return WideToAnsi(printable);
}

// With the variable PLATFORM_VARIABLE_PREFIX TRACE_STARTUP set, the moment of the process's first
// presented frame goes to standard error as wall-clock microseconds, for measuring the start-up
// from outside.
void TraceFirstFrame() {
  static bool traced = false;
  if (traced || !std::getenv(PLATFORM_VARIABLE_PREFIX "TRACE_STARTUP"))
    return;
  traced = true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "first frame presented at %lld us\n",
               static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

} // namespace

TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier)
    shift |= ssShift;
  if (modifiers & Qt::AltModifier)
    shift |= ssAlt;
  if (modifiers & Qt::ControlModifier)
    shift |= ssCtrl;
  if (buttons & Qt::LeftButton)
    shift |= ssLeft;
  if (buttons & Qt::RightButton)
    shift |= ssRight;
  if (buttons & Qt::MiddleButton)
    shift |= ssMiddle;
  return shift;
}

QColor ToQColor(TColor color) {
  if (color == clBtnFace)
    return QColor(240, 240, 240);
  auto value = static_cast<std::uint32_t>(color);
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

FormWidget::FormWidget(TForm *form) : form_(form) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// A full-screen mode ends with its window, even when no device switched it back.
FormWidget::~FormWidget() {
  if (fullScreen_)
    ClearFullScreenMode();
}

void FormWidget::ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                           const win32::ChangedTiles *changes) {
  TraceFirstFrame();
  if (ShowThroughServer(pixels, width, height, pitch, changes))
    return;
  if (presented_.size() != QSize(width, height)) {
    presented_ = QImage(width, height, QImage::Format_RGB32);
    presentedPicture_ = 0;
  }
  RepaintChanged(reinterpret_cast<const std::uint8_t *>(pixels), pitch,
                 ChangedSince(changes, presentedPicture_));
  presentedPicture_ = changes ? changes->picture : 0;
}

// Only the picture changes from one to the next, and only where its tiles changed; the bars are
// painted when the window is (exposed or resized, when Qt repaints what it asks for from the
// whole picture held).
void FormWidget::RepaintChanged(const std::uint8_t *pixels, int pitch,
                                const win32::ChangedTiles &changes) {
  const QRect target = PictureRect();
  QRegion repainted;
  for (const RECT &changed :
       win32::ChangedRectangles(changes, presented_.width(), presented_.height())) {
    const QRect rectangle = ToQRect(changed);
    CopyRectangle(pixels, pitch, presented_.bits(), static_cast<int>(presented_.bytesPerLine()),
                  rectangle);
    repainted +=
        PlacedRectangle(rectangle, presented_.size(), target.size()).translated(target.topLeft());
  }
  update(repainted);
}

bool FormWidget::ShowThroughServer(const std::uint32_t *pixels, int width, int height, int pitch,
                                   const win32::ChangedTiles *changes) {
  if (!fullScreen_ || QSize(width, height) != mode_)
    return false;
  if (!serverPictureTried_ && isVisible()) {
    serverPictureTried_ = true;
    if (QGuiApplication::platformName() == "xcb")
      serverPicture_ = ServerScaledPicture::Create(winId(), mode_);
    if (serverPicture_) {
      serverPicture_->Place(PictureRect());
      presented_ = QImage();
      update();
    }
  }
  if (!serverPicture_)
    return false;
  serverPicture_->Show(pixels, pitch, changes);
  return true;
}

void FormWidget::EnterFullScreen(int width, int height) {
  if (!fullScreen_)
    normalGeometry_ = geometry();
  fullScreen_ = true;
  mode_ = QSize(width, height);
  SetFullScreenMode(width, height);
  if (QWindow *window = windowHandle())
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
  else
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  if (isVisible())
    ShowAsDue();
}

void FormWidget::LeaveFullScreen() {
  if (!fullScreen_)
    return;
  fullScreen_ = false;
  serverPicture_.reset();
  serverPictureTried_ = false;
  ClearFullScreenMode();
  if (isVisible()) {
    showNormal();
    setGeometry(normalGeometry_);
  }
}

SIZE FormWidget::ClientSize() const {
  if (fullScreen_)
    return SIZE{mode_.width(), mode_.height()};
  return SIZE{width(), height()};
}

// Without a window manager (as under Xvfb) the full-screen state alone does nothing, so the
// window is also given the whole screen.
void FormWidget::ShowAsDue() {
  if (!fullScreen_) {
    show();
    return;
  }
  if (QScreen *screen = QGuiApplication::primaryScreen())
    setGeometry(screen->geometry());
  showFullScreen();
  raise();
  activateWindow();
  // The platform tells a window that appears under the pointer where the pointer is; X sends
  // nothing until the pointer moves, so the form is told once here unless a move came first.
  pointerReported_ = false;
  QMetaObject::invokeMethod(this, &FormWidget::ReportPointer, Qt::QueuedConnection);
}

void FormWidget::ReportPointer() {
  if (!isVisible() || pointerReported_)
    return;
  pointerReported_ = true;
  const QPoint at = FormPosition(mapFromGlobal(QCursor::pos()));
  form_->MouseMove(
      ShiftState(QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons()), at.x(),
      at.y());
}

QPoint FormWidget::FormPosition(QPointF position) const {
  const QRect target = PictureRect();
  if (fullScreen_ && target.width() > 0 && target.height() > 0)
    return QPoint(static_cast<int>((position.x() - target.x()) * mode_.width() / target.width()),
                  static_cast<int>((position.y() - target.y()) * mode_.height() / target.height()));
  return QPoint(static_cast<int>(position.x()), static_cast<int>(position.y()));
}

QRect FormWidget::PictureRect() const {
  if (!fullScreen_ || mode_.isEmpty())
    return rect();
  QSize fitted = mode_.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void FormWidget::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  // The server's picture lies over the window; only the bars around it are the window's own.
  if (serverPicture_) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  if (presented_.isNull()) {
    painter.fillRect(rect(), ToQColor(background_));
    return;
  }
  const QRect target = PictureRect();
  for (const QRect &bar : event->region().subtracted(target))
    painter.fillRect(bar, Qt::black);
  // The picture is drawn whole once a repainted rectangle, clipped to it: Qt scales a picture
  // clipped to one rectangle on its fast path, and one clipped to many on a slow one.
  for (const QRect &repainted : event->region().intersected(target)) {
    painter.setClipRect(repainted);
    if (target.size() == presented_.size())
      painter.drawImage(target.topLeft(), presented_);
    else
      painter.drawImage(target, presented_);
  }
}

void FormWidget::resizeEvent(QResizeEvent *) {
  if (serverPicture_)
    serverPicture_->Place(PictureRect());
  if (form_->OnResize)
    Guarded(form_, [this] { form_->OnResize(form_); });
}

void FormWidget::keyPressEvent(QKeyEvent *event) {
  TShiftState shift = ShiftState(event->modifiers(), Qt::NoButton);
  if (WORD key = VirtualKey(event->key()))
    form_->KeyDown(key, shift);
  for (char byte : TypedBytes(*event))
    form_->KeyPress(byte);
}

void FormWidget::mouseMoveEvent(QMouseEvent *event) {
  pointerReported_ = true;
  const QPoint at = FormPosition(event->position());
  form_->MouseMove(ShiftState(event->modifiers(), event->buttons()), at.x(), at.y());
}

// The window's close button asks the form, which decides (and may refuse).
void FormWidget::closeEvent(QCloseEvent *event) {
  event->ignore();
  Guarded(form_, [this] { form_->Close(); });
}

} // namespace vcl
