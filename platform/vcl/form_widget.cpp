#include "platform/vcl/form_widget.h"

#include "platform/vcl/form_widget_x11.h"
#include "platform/vcl/painted_picture.h"
#include "platform/vcl/platform_notices.h"
#include "platform/vcl/window_frame.h"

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

// Said when a full-screen form runs without the keyboard and pointer.
constexpr const char *kInputHeldElsewhere =
    "full screen without the keyboard and pointer: another program holds them";

} // namespace

QColor ToQColor(TColor color) {
  if (color == clBtnFace)
    return QColor(240, 240, 240);
  auto value = static_cast<std::uint32_t>(color);
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

FormWidget::FormWidget(TForm *form)
    : form_(form), covers_(this),
      grab_(this, [this] { Guarded(form_, [] { Notice(kInputHeldElsewhere); }); }) {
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
  PresenterFor(QSize(width, height)).Show(pixels, width, height, pitch, changes);
}

PicturePresenter &FormWidget::PresenterFor(QSize picture) {
  if (fullScreen_ && picture == mode_ && !serverPictureTried_ && isVisible()) {
    serverPictureTried_ = true;
    if (QGuiApplication::platformName() == "xcb")
      UsePresenter(ServerScaledPicture::Create(winId(), mode_));
  }
  if (!presenter_ || !presenter_->Takes(picture, fullScreen_))
    UsePresenter(std::make_unique<PaintedPicture>(this));
  return *presenter_;
}

void FormWidget::UsePresenter(std::unique_ptr<PicturePresenter> presenter) {
  if (!presenter)
    return;
  presenter_ = std::move(presenter);
  presenter_->Place(PictureRect());
  update();
}

void FormWidget::EnterFullScreen(int width, int height) {
  if (!fullScreen_)
    normalGeometry_ = geometry();
  fullScreen_ = true;
  mode_ = QSize(width, height);
  if (presenter_)
    presenter_->Place(PictureRect());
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
  LeaveDesktop();
  if (presenter_ && !presenter_->Takes(mode_, false))
    presenter_.reset();
  else if (presenter_)
    presenter_->Place(PictureRect());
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
  covers_.CoverOthers();
  AskUnredirected(this);
  showFullScreen();
  raise();
  activateWindow();
  grab_.Take();
  // The platform tells a window that appears under the pointer where the pointer is; X sends
  // nothing until the pointer moves, so the form is told once here unless a move came first.
  pointerReported_ = false;
  QMetaObject::invokeMethod(this, &FormWidget::ReportPointer, Qt::QueuedConnection);
}

void FormWidget::LeaveDesktop() {
  grab_.Give();
  covers_.Release();
}

// A box over the full-screen form (application modal) takes the input while it is up.
bool FormWidget::event(QEvent *event) {
  if (event->type() == QEvent::WindowBlocked)
    grab_.Give();
  else if (event->type() == QEvent::WindowUnblocked && fullScreen_ && isVisible())
    grab_.Take();
  return QWidget::event(event);
}

void FormWidget::hideEvent(QHideEvent *) { LeaveDesktop(); }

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
  if (!presenter_) {
    painter.fillRect(rect(), ToQColor(background_));
    return;
  }
  const QRect target = PictureRect();
  for (const QRect &bar : event->region().subtracted(target))
    painter.fillRect(bar, Qt::black);
  presenter_->Paint(painter, event->region().intersected(target));
}

void FormWidget::resizeEvent(QResizeEvent *) {
  if (presenter_)
    presenter_->Place(PictureRect());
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
