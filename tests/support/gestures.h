// Real input on the private X server (see x_server.h), one call per gesture. Pointer and key
// gestures go through the X server's test extension with xdotool, so the program under test gets
// them as a user's input; a missing xdotool throws std::runtime_error (the test fails).
//
//   support::MovePointer(512, 384);
//   support::ClickInWindow(dialog, 344, 360);
//   support::TypeKeys({"Delete", "H", "o"});
#pragma once

#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace support {

// Moves the pointer to a point of the screen and returns once the server has it there.
void MovePointer(int x, int y);
// Moves the pointer to a point of the window (relative to its top left) and clicks button 1.
void ClickInWindow(Window window, int x, int y);
// Presses and releases each key in turn, by its X name ("a", "Return", "Shift_L"), as the focused
// window gets them.
void TypeKeys(const std::vector<std::string> &keyNames);
// Sends one key press and release straight to a window, whatever has the focus.
void SendKey(Window window, const std::string &keyName);
// Sends a press and release of button 1 at a point of a window (relative to its top left) straight
// to it, whoever holds the pointer: a full-screen saver grabs it, and a real move would end it.
void SendClick(Window window, int x, int y);
// Asks a window to close as a window manager's close button does.
void RequestClose(Window window);
// Destroys a window of another program, as any X client may.
void DestroyWindow(Window window);

} // namespace support
