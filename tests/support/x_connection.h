// The test's one connection to the private X server, shared by the window queries and the
// gestures that send events straight to windows (inside tests/support only).
#pragma once

#include <X11/Xlib.h>

namespace support {

::Display *TestDisplay();

} // namespace support
