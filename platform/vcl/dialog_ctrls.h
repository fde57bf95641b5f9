// The controls of a settings dialog beside the label and the push button: the bit button, the
// check box, the radio group, the track bar and the one-line edit.
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/vcl/std_ctrls.h"

#include <vector>

// A push button that may show a glyph; the dialogs use it with its caption only.
class TBitBtn : public TButton {
public:
  using TButton::TButton;
};

// Setting Checked from code runs OnClick whenever the state changes, as a click does; an exception
// of the handler then reaches the code that set it.
class TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TComponent *AOwner);
  ~TCheckBox() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString &caption);
  const TFont &Font() const { return font_; }
  void SetFont(const TFont &font);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  TNotifyEvent OnClick;

private:
  void UserToggled(bool checked);

  AnsiString caption_;
  TFont font_;
  bool checked_ = false;
};

// A framed group of radio buttons, at most one selected; ItemIndex -1 selects none. Setting
// ItemIndex from code runs OnClick whenever the selection changes.
class TRadioGroup : public TWinControl {
public:
  explicit TRadioGroup(TComponent *AOwner);
  ~TRadioGroup() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString &caption);
  void SetFont(const TFont &font);
  // Replaces the buttons; none is selected afterwards.
  void SetItems(const std::vector<AnsiString> &items);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  TNotifyEvent OnClick;

private:
  void Select(int index);
  void UserSelected(int index);

  AnsiString caption_;
  TFont font_;
  std::vector<AnsiString> items_;
  int itemIndex_ = -1;
};

// A horizontal slider; Position is always kept within Min..Max.
class TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TComponent *AOwner);
  ~TTrackBar() override;

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  void SetLineSize(int lineSize);
  // A tick mark every `frequency` units.
  void SetFrequency(int frequency);

  TNotifyEvent OnChange;

private:
  void UserMoved(int position);

  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
};

// A one-line edit of code page 932 text. OnChange runs after every change of the text, typed or
// set from code. A typed character that code page 932 cannot hold becomes "・".
class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent *AOwner);
  ~TEdit() override;

  AnsiString Text() const { return text_; }
  void SetText(const AnsiString &text);
  // A character other than 0 is shown in place of every character of the text.
  void SetPasswordChar(char passwordChar);
  void SetFont(const TFont &font);
  void SetFocus();

  TNotifyEvent OnChange;

private:
  void UserEdited();

  AnsiString text_;
  TFont font_;
};
