// The platform's 8-bit lower-casing for code page 932 text.
#pragma once

#include "platform/win32/windows_types.h"

// Lower-cases `length` bytes of code page 932 text in place and returns `length`. Single-byte
// letters A-Z are folded; a double-byte character is folded only as a whole (full-width Latin,
// Greek, Cyrillic letters and Roman numerals), so its trail byte is never taken for a letter of
// its own.
DWORD CharLowerBuffA(char *text, DWORD length);
