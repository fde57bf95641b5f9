// What the layer could not do and the program runs on without (a keyboard and pointer that
// another program holds), said where the program keeps its diagnostics.
#pragma once

#include "platform/win32/cp932.h"

namespace vcl {

// Takes one line of code page 932 text. It may raise what writing it raises.
using NoticeSink = void (*)(const AnsiString &line);

// Where notices go from now on; null (the start) means standard error.
void SetNoticeSink(NoticeSink sink);
void Notice(const AnsiString &line);

} // namespace vcl
