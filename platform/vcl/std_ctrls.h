// Standard controls: the static text label and the push button.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

// A line or several lines of text drawn on its parent's background. It takes the size of its
// text (AutoSize) whenever the text or the font changes.
class TLabel : public TControl {
public:
  explicit TLabel(TComponent *AOwner);
  ~TLabel() override;

  AnsiString Caption() const { return caption_; }
  // Code page 932; "\r" (or "\r\n", "\n") starts a new line.
  void SetCaption(const AnsiString &caption);
  const TFont &Font() const { return font_; }
  void SetFont(const TFont &font);

private:
  void FitToText();

  AnsiString caption_;
  TFont font_;
};

// A push button with its own native window; a click (mouse, or Space while it has the focus)
// calls OnClick.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent *AOwner);
  ~TButton() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString &caption);
  const TFont &Font() const { return font_; }
  void SetFont(const TFont &font);

  // What a click does: runs OnClick, an escaped exception going to the application.
  void Click();

  TNotifyEvent OnClick;

private:
  AnsiString caption_;
  TFont font_;
};
