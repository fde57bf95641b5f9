// Qt's view of the VCL's fonts and texts, for the layer's widgets.
#pragma once

#include "platform/vcl/graphics.h"

#include <QFont>
#include <QString>

class QWidget;

namespace vcl {

// The font that GDI would draw with: the face fontconfig matches for the logical font (a usual
// Japanese Windows face becomes its IPA stand-in), the size in pixels, and the styles.
QFont ToQFont(const TFont &font);
// Gives the widget the font and its colour as the text colour.
void ApplyFont(QWidget *widget, const TFont &font);
// Code page 932 text as Qt holds it.
QString ToQString(const AnsiString &text);
// A caption of code page 932 with its "\r", "\r\n" or "\n" line breaks as "\n".
QString CaptionText(const AnsiString &caption);

} // namespace vcl
