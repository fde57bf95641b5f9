/*
 * Wraps Qt widgets as a check box, a radio group, a track bar and a one-line edit, each keeping
 * its value in a field beside its widget. A setter called from code updates the field, pushes it
 * into the widget under a QSignalBlocker so the widget's signal does not come back as a user
 * action, then calls the handler directly. A user action arrives through the Qt signal connected
 * in the constructor, updates the field and runs the handler through vcl::Guarded. Text crosses
 * between Qt strings and code page 932.
 */
#include "platform/vcl/dialog_ctrls.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/qt_font.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Typed text as code page 932, a character it cannot hold replaced by the code page's "・".
AnsiString ToAnsi(const QString &text) {
  // Builds UTF-8 one code point at a time so that only the characters code page 932 cannot hold
  // are replaced, then converts the whole string once; a typed "a", an unfitting character and "b"
  // give "a・b".
  std::string utf8;
  for (char32_t character : text.toUcs4()) {
    std::string one = QString::fromUcs4(&character, 1).toStdString();
    utf8 += win32::FitsCp932(one) ? one : std::string("・");
  }
  return win32::Utf8ToCp932(utf8);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent *AOwner) : TWinControl(AOwner) {
  // SetWidget hands the new widget to the control, which owns it from then on.
  auto *box = new QCheckBox;
  SetWidget(box);
  vcl::ApplyFont(box, font_);
  // SetChecked blocks the widget's signals while it changes the box, so this lambda runs only for
  // changes the user makes.
  QObject::connect(box, &QCheckBox::toggled, [this](bool checked) { UserToggled(checked); });
}

TCheckBox::~TCheckBox() = default;

void TCheckBox::SetCaption(const AnsiString &caption) {
  caption_ = caption;
  static_cast<QCheckBox *>(Widget())->setText(vcl::CaptionText(caption));
}

void TCheckBox::SetFont(const TFont &font) {
  font_.Assign(font);
  vcl::ApplyFont(Widget(), font_);
}

void TCheckBox::SetChecked(bool checked) {
  // Returning on an unchanged state keeps OnClick from running when nothing changed.
  if (checked == checked_)
    return;
  checked_ = checked;
  {
    // Without the block, toggled would reach UserToggled and OnClick would run twice; the inner
    // braces lift the block before the handler runs.
    QSignalBlocker blocker(Widget());
    static_cast<QCheckBox *>(Widget())->setChecked(checked);
  }
  if (OnClick)
    OnClick(this);
}

void TCheckBox::UserToggled(bool checked) {
  checked_ = checked;
  // Runs the handler inside vcl::Guarded, while SetChecked calls it directly so that its
  // exceptions reach the caller.
  if (OnClick)
    vcl::Guarded(this, [this] { OnClick(this); });
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner) : TWinControl(AOwner) {
  auto *group = new QGroupBox;
  // The items fill the frame below its caption, as tightly as the platform's group packs them.
  auto *layout = new QVBoxLayout(group);
  layout->setContentsMargins(4, 0, 2, 0);
  layout->setSpacing(0);
  // The button group is a child of the frame, so it is destroyed with it, and is named so that
  // SetItems and Select can find it with findChild.
  auto *buttons = new QButtonGroup(group);
  buttons->setObjectName("buttons");
  SetWidget(group);
  vcl::ApplyFont(group, font_);
  // idClicked reports the id SetItems gave the button, which is the item's index.
  QObject::connect(buttons, &QButtonGroup::idClicked, [this](int index) { UserSelected(index); });
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetCaption(const AnsiString &caption) {
  caption_ = caption;
  static_cast<QGroupBox *>(Widget())->setTitle(vcl::CaptionText(caption));
}

void TRadioGroup::SetFont(const TFont &font) {
  font_.Assign(font);
  vcl::ApplyFont(Widget(), font_);
}

void TRadioGroup::SetItems(const std::vector<AnsiString> &items) {
  auto *buttons = Widget()->findChild<QButtonGroup *>("buttons");
  // Deleting a button also takes it out of the group and the layout, so the old items leave no
  // gaps.
  for (QAbstractButton *button : buttons->buttons())
    delete button;
  items_ = items;
  // No new button starts checked, so the selection is reset to match.
  itemIndex_ = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto *button = new QRadioButton(vcl::CaptionText(items[i]));
    // The id is the item's position, e.g. the third item gets id 2 and a click on it selects index
    // 2.
    buttons->addButton(button, static_cast<int>(i));
    Widget()->layout()->addWidget(button);
  }
}

void TRadioGroup::SetItemIndex(int index) {
  // Any index outside -1..ItemCount()-1 clears the selection; with three items, 5 or -2 become -1.
  if (index < -1 || index >= ItemCount())
    index = -1;
  if (index == itemIndex_)
    return;
  Select(index);
  if (OnClick)
    OnClick(this);
}

void TRadioGroup::Select(int index) {
  itemIndex_ = index;
  auto *buttons = Widget()->findChild<QButtonGroup *>("buttons");
  QSignalBlocker blocker(buttons);
  // An exclusive group never lets its last checked button go.
  buttons->setExclusive(false);
  for (QAbstractButton *button : buttons->buttons())
    button->setChecked(buttons->id(button) == index);
  buttons->setExclusive(true);
}

void TRadioGroup::UserSelected(int index) {
  // A click on the already selected button still emits idClicked; returning here keeps OnClick for
  // real changes.
  if (index == itemIndex_)
    return;
  itemIndex_ = index;
  if (OnClick)
    vcl::Guarded(this, [this] { OnClick(this); });
}

// ---------------------------------------------------------------------------------------------
// TTrackBar

TTrackBar::TTrackBar(TComponent *AOwner) : TWinControl(AOwner) {
  auto *slider = new QSlider(Qt::Horizontal);
  slider->setTickPosition(QSlider::TicksBelow);
  // The slider starts with the fields' default range 0..10 so both agree before any SetRange.
  slider->setRange(min_, max_);
  SetWidget(slider);
  QObject::connect(slider, &QSlider::valueChanged, [this](int position) { UserMoved(position); });
}

TTrackBar::~TTrackBar() = default;

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  // A maximum below the minimum is raised to it, e.g. SetRange(5, 2) gives 5..5.
  max_ = std::max(min, max);
  {
    QSignalBlocker blocker(Widget());
    static_cast<QSlider *>(Widget())->setRange(min_, max_);
  }
  // Clamps the kept position into the new range; OnChange runs only when that moves it, e.g.
  // position 8 under SetRange(0, 5) becomes 5.
  SetPosition(position_);
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_)
    return;
  position_ = position;
  {
    QSignalBlocker blocker(Widget());
    static_cast<QSlider *>(Widget())->setValue(position);
  }
  if (OnChange)
    OnChange(this);
}

void TTrackBar::SetLineSize(int lineSize) {
  static_cast<QSlider *>(Widget())->setSingleStep(lineSize);
}

void TTrackBar::SetFrequency(int frequency) {
  static_cast<QSlider *>(Widget())->setTickInterval(frequency);
}

void TTrackBar::UserMoved(int position) {
  // The slider keeps its value within its range, which SetRange keeps equal to min_..max_, so no
  // clamp is needed here.
  position_ = position;
  if (OnChange)
    vcl::Guarded(this, [this] { OnChange(this); });
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner) {
  auto *edit = new QLineEdit;
  SetWidget(edit);
  vcl::ApplyFont(edit, font_);
  // textEdited is emitted for the user's edits, not for setText, so UserEdited sees only typed
  // changes.
  QObject::connect(edit, &QLineEdit::textEdited, [this] { UserEdited(); });
}

TEdit::~TEdit() = default;

void TEdit::SetText(const AnsiString &text) {
  // The comparison is on the code page 932 bytes, so setting the same text again runs no OnChange.
  if (text == text_)
    return;
  text_ = text;
  {
    QSignalBlocker blocker(Widget());
    static_cast<QLineEdit *>(Widget())->setText(vcl::ToQString(text));
  }
  if (OnChange)
    OnChange(this);
}

void TEdit::SetPasswordChar(char passwordChar) {
  auto *edit = static_cast<QLineEdit *>(Widget());
  edit->setEchoMode(passwordChar ? QLineEdit::Password : QLineEdit::Normal);
  // The style sheet takes the shown character as its number, e.g. '*' is written as 42.
  edit->setStyleSheet(passwordChar ? QString("QLineEdit { lineedit-password-character: %1; }")
                                         .arg(static_cast<int>(passwordChar))
                                   : QString());
}

void TEdit::SetFont(const TFont &font) {
  font_.Assign(font);
  vcl::ApplyFont(Widget(), font_);
}

void TEdit::SetFocus() { Widget()->setFocus(); }

void TEdit::UserEdited() {
  // The whole text is reread and converted on each edit, so text_ holds "・" for unfitting
  // characters while the widget still shows what was typed.
  text_ = ToAnsi(static_cast<QLineEdit *>(Widget())->text());
  if (OnChange)
    vcl::Guarded(this, [this] { OnChange(this); });
}
