// Qt's keys and buttons as the VCL hands them to a form: virtual-key codes, typed character bytes
// and the shift state.
#pragma once

#include "platform/vcl/controls.h"

#include <QKeyEvent>

#include <string>

namespace vcl {

// The VCL's shift state of the keys and mouse buttons held.
TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// The Windows virtual-key code of a Qt key (0 for a key the system is not told about).
WORD VirtualKey(int key);

// The character bytes a key types, as the VCL's OnKeyPress sees them: printable characters (in
// code page 932, one call per byte), Backspace, Tab, Enter, Escape and Ctrl+letter; nothing for
// Delete, arrows, function keys or modifiers alone.
std::string TypedBytes(const QKeyEvent &event);

} // namespace vcl
