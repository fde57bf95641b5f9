// The system menu of a window, as far as the system uses it: greying its Close command, which
// on Linux takes the close button from the window's frame and refuses the window manager's close
// request, and enabling it again.
#pragma once

#include "platform/win32/windows_types.h"

using HMENU = struct HMENU__ *;

constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;

// The window's system menu; null when the handle names no window of this program. `revert` is
// not used: the menu is always the window's own.
HMENU GetSystemMenu(HWND window, BOOL revert);
// Only SC_CLOSE by command is known. Returns the command's previous state (MF_ENABLED or
// MF_GRAYED), or -1 when the menu has no such command.
BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
// The frame shows the menu's present state at once; TRUE for a window of this program.
BOOL DrawMenuBar(HWND window);
