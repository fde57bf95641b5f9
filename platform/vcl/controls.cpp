/*
 * Backs the VCL controls with Qt widgets. Each TControl holds one widget in a WidgetHolder and
 * keeps its enabled state, cursor and visibility itself, so SetWidget can apply them again to a
 * new widget. A MouseFilter on the widget turns left clicks and mouse movement into OnClick and
 * OnMouseMove. TWinControl makes the widget a native window on the first call to Handle, after
 * CreateParams has adjusted the parameters, and can embed it in a foreign window given by its
 * handle.
 */
#include "platform/vcl/controls.h"

#include "platform/vcl/display.h"

#include "platform/vcl/form_widget.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace {

QCursor QtCursor(TCursor cursor) {
  // Only crHandPoint has a cursor of its own; every other value shows the arrow.
  return cursor == crHandPoint ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
}

} // namespace

// Hands the widget's clicks and mouse movement to the control's OnClick and OnMouseMove.
class TControl::MouseFilter : public QObject {
public:
  explicit MouseFilter(TControl *control) : control_(control) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Events of any object but the current widget pass on untouched.
    if (watched != control_->Widget())
      return false;
    switch (event->type()) {
    case QEvent::MouseMove:
      return DeliverMove(static_cast<QMouseEvent &>(*event));
    case QEvent::MouseButtonPress:
      // The press is swallowed when OnClick is set, so the widget does not act on it; the click
      // itself comes on release.
      return control_->OnClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease:
      return DeliverClick(static_cast<QMouseEvent &>(*event));
    default:
      return false;
    }
  }

private:
  bool DeliverMove(const QMouseEvent &event) {
    if (!control_->OnMouseMove)
      return false;
    // Coordinates are in the widget's own space.
    QPoint at = event.position().toPoint();
    vcl::Guarded(control_, [&] {
      control_->OnMouseMove(control_, vcl::ShiftState(event.modifiers(), event.buttons()), at.x(),
                            at.y());
    });
    return true;
  }

  bool DeliverClick(const QMouseEvent &event) {
    if (!control_->OnClick || event.button() != Qt::LeftButton)
      return false;
    // A release outside the widget is still swallowed but gives no click, so a press dragged away
    // is cancelled.
    if (control_->Widget()->rect().contains(event.position().toPoint()))
      vcl::Guarded(control_, [this] { control_->OnClick(control_); });
    return true;
  }

  TControl *control_;
};

struct TControl::WidgetHolder {
  QPointer<QWidget> widget;
  std::unique_ptr<MouseFilter> mouseFilter;
  // The foreign window a native child window was put into (it outlives the child).
  std::unique_ptr<QWindow> foreignParent;

  ~WidgetHolder() {
    // The QPointer does not own the widget; if Qt has already deleted it, data() is null and this
    // delete does nothing. The widget goes before the foreign window it may sit in.
    delete widget.data();
    foreignParent.reset();
  }
};

TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), widget_(std::make_unique<WidgetHolder>()) {
  vcl::RequireDisplay();
  SetWidget(new QWidget);
}

TControl::~TControl() = default;

void TControl::SetWidget(QWidget *widget) {
  // The filter is made once and installed on each new widget; the old widget is deleted.
  delete widget_->widget.data();
  widget_->widget = widget;
  if (!widget_->mouseFilter)
    widget_->mouseFilter = std::make_unique<MouseFilter>(this);
  widget->installEventFilter(widget_->mouseFilter.get());
  // Movement without a pressed button reaches only widgets that track the mouse.
  widget->setMouseTracking(true);
  // Stored state is applied to the new widget.
  widget->setEnabled(enabled_);
  widget->setCursor(QtCursor(cursor_));
}

QWidget *TControl::Widget() const { return widget_->widget.data(); }

void TControl::SetParent(TWinControl *parent) {
  parent_ = parent;
  if (QWidget *widget = Widget()) {
    widget->setParent(parent ? parent->Widget() : nullptr);
    // Without a parent the widget stays hidden, even when visible_ is set.
    widget->setVisible(visible_ && parent);
  }
}

int TControl::Left() const { return Widget() ? Widget()->geometry().x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->geometry().y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }

// Each setter reads the other three values back from the widget.
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget *widget = Widget())
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void TControl::SetVisible(bool visible) {
  // Setting the same value again returns early, so VisibleChanging runs only on a change.
  if (visible == visible_)
    return;
  visible_ = visible;
  VisibleChanging(visible);
}

void TControl::VisibleChanging(bool visible) {
  if (QWidget *widget = Widget())
    widget->setVisible(visible && (parent_ || widget->isWindow()));
}

void TControl::SetColor(TColor color) {
  color_ = color;
  if (QWidget *widget = Widget()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, vcl::ToQColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // A form paints its own background (it shows presented pictures too).
    if (auto *form = dynamic_cast<vcl::FormWidget *>(widget))
      form->SetBackground(color);
    widget->update();
  }
}

bool TControl::Enabled() const { return enabled_; }

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (QWidget *widget = Widget())
    widget->setEnabled(enabled);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (QWidget *widget = Widget())
    widget->setCursor(QtCursor(cursor));
}

void TControl::AdoptForeignParent(std::unique_ptr<QWindow> parent) {
  widget_->foreignParent = std::move(parent);
}

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Owned components (a device presenting into this window among them) go while the window is
  // still there.
  DestroyComponents();
}

HWND TWinControl::Handle() {
  // The handle is made once, on first request; CreateParams may change the parameters before
  // CreateHandle uses them.
  if (handle_ == 0) {
    TCreateParams params;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    CreateParams(params);
    CreateHandle(params);
  }
  return handle_;
}

void TWinControl::CreateParams(TCreateParams &) {}

void TWinControl::CreateHandle(const TCreateParams &Params) {
  QWidget *widget = Widget();
  widget->setAttribute(Qt::WA_NativeWindow);
  // Embedding needs both WS_CHILD and a nonzero WndParent; winId() first makes the native window,
  // so windowHandle() is not null.
  if ((Params.Style & WS_CHILD) && Params.WndParent != 0) {
    widget->winId();
    std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(Params.WndParent)));
    widget->windowHandle()->setParent(foreign.get());
    // The holder keeps the foreign window until the widget is gone.
    AdoptForeignParent(std::move(foreign));
  }
  handle_ = static_cast<HWND>(widget->winId());
}

int TWinControl::ClientWidth() const {
  auto *form = dynamic_cast<vcl::FormWidget *>(Widget());
  // Forms report their client size from the FormWidget; other controls report their whole size.
  return form ? form->ClientSize().cx : Width();
}

int TWinControl::ClientHeight() const {
  auto *form = dynamic_cast<vcl::FormWidget *>(Widget());
  return form ? form->ClientSize().cy : Height();
}

// Sets the whole widget's width.
void TWinControl::SetClientWidth(int width) { SetWidth(width); }
void TWinControl::SetClientHeight(int height) { SetHeight(height); }
