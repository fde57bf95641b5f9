#include "platform/vcl/qt_font.h"

#include "platform/vcl/form_widget.h"

#include <QPalette>
#include <QWidget>

#include <cstdlib>

namespace vcl {

// Font heights follow Windows: a negative height is the em size, a positive one the cell height,
// which at 96 pixels per inch is close enough to the em size for a control's text.
QFont ToQFont(const TFont &font) {
  QFont qtFont;
  win32::FontFace face = win32::MatchFontFace(font.LogFont());
  qtFont.setFamily(
      QString::fromStdString(face.Family.empty() ? win32::Cp932ToUtf8(font.Name()) : face.Family));
  qtFont.setPixelSize(std::max(1, std::abs(font.Height())));
  TFontStyles style = font.Style();
  qtFont.setBold(style.Contains(fsBold));
  qtFont.setItalic(style.Contains(fsItalic));
  qtFont.setUnderline(style.Contains(fsUnderline));
  qtFont.setStrikeOut(style.Contains(fsStrikeOut));
  return qtFont;
}

void ApplyFont(QWidget *widget, const TFont &font) {
  widget->setFont(ToQFont(font));
  QPalette palette = widget->palette();
  QColor text = ToQColor(font.Color());
  // A disabled control keeps the platform's greyed text, as Windows draws it.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Text, text);
  }
  widget->setPalette(palette);
}

QString ToQString(const AnsiString &text) {
  return QString::fromStdString(win32::Cp932ToUtf8(text));
}

QString CaptionText(const AnsiString &caption) {
  QString text = ToQString(caption);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

} // namespace vcl
