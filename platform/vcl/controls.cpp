#include "platform/vcl/controls.h"

#include "platform/vcl/form_widget.h"

#include <QPointer>
#include <QWindow>

struct TControl::WidgetHolder {
  QPointer<QWidget> widget;
  // The foreign window a native child window was put into (it outlives the child).
  std::unique_ptr<QWindow> foreignParent;

  ~WidgetHolder() {
    delete widget.data();
    foreignParent.reset();
  }
};

TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), widget_(std::make_unique<WidgetHolder>()) {
  SetWidget(new QWidget);
}

TControl::~TControl() = default;

void TControl::SetWidget(QWidget *widget) {
  delete widget_->widget.data();
  widget_->widget = widget;
}

QWidget *TControl::Widget() const { return widget_->widget.data(); }

void TControl::SetParent(TWinControl *parent) {
  parent_ = parent;
  if (QWidget *widget = Widget()) {
    widget->setParent(parent ? parent->Widget() : nullptr);
    widget->setVisible(visible_ && parent);
  }
}

int TControl::Left() const { return Widget() ? Widget()->geometry().x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->geometry().y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }

void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget *widget = Widget())
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void TControl::SetVisible(bool visible) {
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
  }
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
  if ((Params.Style & WS_CHILD) && Params.WndParent != 0) {
    widget->winId();
    std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(Params.WndParent)));
    widget->windowHandle()->setParent(foreign.get());
    AdoptForeignParent(std::move(foreign));
  }
  handle_ = static_cast<HWND>(widget->winId());
}

int TWinControl::ClientWidth() const {
  auto *form = dynamic_cast<vcl::FormWidget *>(Widget());
  return form ? form->ClientSize().cx : Width();
}

int TWinControl::ClientHeight() const {
  auto *form = dynamic_cast<vcl::FormWidget *>(Widget());
  return form ? form->ClientSize().cy : Height();
}

void TWinControl::SetClientWidth(int width) { SetWidth(width); }
void TWinControl::SetClientHeight(int height) { SetHeight(height); }
