// The user32 calls the system makes on windows, foreign ones included: a window handle is an X11
// window id.
#pragma once

#include "platform/win32/windows_types.h"

#include <functional>

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Maps (SW_SHOW, SW_SHOWNORMAL) or unmaps (SW_HIDE) the window. Returns whether it was visible.
BOOL ShowWindow(HWND window, int command);
// The window's rectangle in screen coordinates; FALSE (and an empty rectangle) for no window.
BOOL GetWindowRect(HWND window, RECT *rect);
// TRUE when the handle names an existing window.
BOOL IsWindow(HWND window);

// The display counter of the mouse cursor: the cursor is blank while it is below 0. Returns the
// new count.
int ShowCursor(BOOL show);

namespace win32 {

// Calls `destroyed` once, from the event loop, when the X11 window is destroyed (at once, from
// the event loop, when it does not exist). Returns false when there is no X display.
bool WatchWindowDestruction(HWND window, std::function<void()> destroyed);

// Whether the cursor is blank (the display counter is below 0); windows of this program ask it
// when they are created, and are told of changes through the listener.
bool CursorHidden();
void SetCursorListener(std::function<void(bool hidden)> listener);

} // namespace win32
