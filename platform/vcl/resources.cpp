#include "platform/vcl/resources.h"

#include <QFile>

TResourceStream::TResourceStream(const AnsiString &name) {
  QFile resource(QStringLiteral(":/") + QString::fromStdString(win32::Cp932ToUtf8(name)));
  if (!resource.open(QIODevice::ReadOnly))
    throw EResNotFound(win32::Utf8ToCp932("リソース ") + name +
                       win32::Utf8ToCp932(" が見つかりません"));
  QByteArray bytes = resource.readAll();
  WriteBuffer(bytes.constData(), bytes.size());
  SetPosition(0);
}
