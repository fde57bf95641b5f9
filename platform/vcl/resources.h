// Resources stored inside the program (the pictures a form holds), read as streams.
#pragma once

#include "platform/vcl/classes.h"

VCL_EXCEPTION_CLASS(EResNotFound, Exception)

class TResourceStream : public TMemoryStream {
public:
  // Reads the resource `name` (a path such as "PrvForm/Image1.jpg"); raises EResNotFound when the
  // program holds none of that name.
  explicit TResourceStream(const AnsiString &name);
};
