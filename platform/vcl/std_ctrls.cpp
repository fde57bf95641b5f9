/*
 * The VCL label and button are backed by Qt widgets: each keeps its caption and font, hands them
 * to the widget in Qt's form when set, and the label then resizes itself to the widget's size
 * hint. A button's Qt clicked signal runs Click, which passes on to OnClick.
 */
#include "platform/vcl/std_ctrls.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/qt_font.h"

#include <QLabel>
#include <QPushButton>

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *AOwner) : TControl(AOwner) {
  auto *label = new QLabel;
  // Plain text, so a caption that looks like markup shows as typed.
  label->setTextFormat(Qt::PlainText);
  SetWidget(label);
  vcl::ApplyFont(label, font_);
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const AnsiString &caption) {
  caption_ = caption;
  static_cast<QLabel *>(Widget())->setText(vcl::CaptionText(caption));
  FitToText();
}

void TLabel::SetFont(const TFont &font) {
  font_.Assign(font);
  vcl::ApplyFont(Widget(), font_);
  FitToText();
}

void TLabel::FitToText() {
  QSize size = Widget()->sizeHint();
  // Keeps its position and takes the widget's preferred size, so the label grows or shrinks with
  // each new caption or font.
  SetBounds(Left(), Top(), size.width(), size.height());
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner) {
  auto *button = new QPushButton;
  button->setAutoDefault(true);
  SetWidget(button);
  vcl::ApplyFont(button, font_);
  QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
}

TButton::~TButton() = default;

void TButton::SetCaption(const AnsiString &caption) {
  caption_ = caption;
  static_cast<QPushButton *>(Widget())->setText(vcl::CaptionText(caption));
}

void TButton::SetFont(const TFont &font) {
  font_.Assign(font);
  vcl::ApplyFont(Widget(), font_);
}

void TButton::Click() {
  if (OnClick)
    vcl::Guarded(this, [this] { OnClick(this); });
}
