// The font chooser that TFontDialog shows, as the platform's own chooser behaves: every installed
// face (TScreen::Fonts), each in the four styles GDI draws for any face (made by FreeType where
// the font has none), the usual point sizes, underline and strike-out only when asked for, and a
// Japanese sample drawn as the choice will be. Its texts are Qt's own, in the user's language.
#pragma once

#include "platform/vcl/graphics.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vcl {

class FontChooser : public QDialog {
public:
  // Starts with `font`'s face, style and size selected, as far as they are offered.
  FontChooser(const TFont &font, bool effects, QWidget *owner);

  // The chosen face (code page 932), its character set, the size and the styles; only
  // meaningful once the chooser was accepted.
  TFont Chosen() const;

  // The four styles in the order offered (regular, italic, bold, bold italic).
  static const TFontStyles kStyles[4];

private:
  void ShowChoice();

  TFont font_;
  QListWidget *faces_;
  QListWidget *styles_;
  QListWidget *sizes_;
  QGroupBox *effects_;
  QCheckBox *underline_;
  QCheckBox *strikeOut_;
  QLabel *sample_;
  QPushButton *ok_;
};

} // namespace vcl
