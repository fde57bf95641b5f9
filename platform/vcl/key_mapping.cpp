/*
 * Translates Qt input into the VCL's terms. Modifier and button flags become a TShiftState, Qt key
 * codes become Windows virtual-key codes, and a key event becomes the bytes it types in the ANSI
 * code page. The three functions share no state.
 */
#include "platform/vcl/key_mapping.h"

#include "platform/win32/cp932.h"

namespace vcl {

TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier)
    shift |= ssShift;
  if (modifiers & Qt::AltModifier)
    shift |= ssAlt;
  if (modifiers & Qt::ControlModifier)
    shift |= ssCtrl;
  if (buttons & Qt::LeftButton)
    shift |= ssLeft;
  if (buttons & Qt::RightButton)
    shift |= ssRight;
  if (buttons & Qt::MiddleButton)
    shift |= ssMiddle;
  return shift;
}

WORD VirtualKey(int key) {
  // Letters and digits pass through unchanged because Qt's codes for them are the ASCII values of
  // the uppercase letter and the digit, as the virtual-key codes are.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<WORD>(key);
  // Function keys are consecutive in both sets, so Key_F5 gives VK_F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  // Any key without a mapping gives 0.
  default:
    return 0;
  }
}

std::string TypedBytes(const QKeyEvent &event) {
  int key = event.key();
  // Ctrl with a letter types its control byte; for example, Ctrl+C gives Key_C - Key_A + 1 = 3.
  if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
    return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
  switch (key) {
  case Qt::Key_Backspace:
    return "\b";
  case Qt::Key_Tab:
    return "\t";
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return "\r";
  case Qt::Key_Escape:
    return "\x1b";
  default:
    break;
  }
  std::u16string text = event.text().toStdU16String();
  std::u16string printable;
  // Bytes below 0x20 and DEL are dropped, so a key that types only control characters gives an
  // empty string.
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F)
      printable += c;
  return WideToAnsi(printable);
}

} // namespace vcl
