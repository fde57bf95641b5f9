/*
 * Copies a Qt resource, found under ":/" plus its name, whole into the memory stream and rewinds
 * it.
 */
#include "platform/vcl/resources.h"

#include "platform/vcl/qt_font.h"

#include <QFile>

TResourceStream::TResourceStream(const AnsiString &name) {
  QFile resource(QStringLiteral(":/") + vcl::ToQString(name));
  if (!resource.open(QIODevice::ReadOnly))
    throw EResNotFound(win32::Utf8ToCp932("リソース ") + name +
                       win32::Utf8ToCp932(" が見つかりません"));
  QByteArray bytes = resource.readAll();
  WriteBuffer(bytes.constData(), bytes.size());
  // Writing left the position at the end, so reading would otherwise find nothing.
  SetPosition(0);
}
