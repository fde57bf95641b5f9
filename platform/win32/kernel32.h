// The kernel32 calls the system makes: the Windows folder, the program's folder, a pause.
#pragma once

#include "platform/win32/windows_types.h"

#include <functional>
#include <string>

constexpr UINT MAX_PATH = 260;

// Copies the Windows folder (code page 932, no trailing delimiter) into `buffer`, NUL-ended.
// Returns its length, or the size needed (NUL included) when `size` is too small. The folder is
// $WINDIR when that is an absolute path, else ${XDG_DATA_HOME:-$HOME/.local/share}/
// PLATFORM_PROGRAM_FOLDER/Windows (the program's name, given by the build).
UINT GetWindowsDirectoryA(char *buffer, UINT size);

void Sleep(DWORD milliseconds);

namespace win32 {

// The folder of the running program (/proc/self/exe), code page 932, ending in "/".
std::string ProgramFolder();
// The running program's full path, code page 932.
std::string ProgramPath();
// What GetWindowsDirectoryA gives, whole: a Linux path may be longer than MAX_PATH.
std::string WindowsFolder();

// Replaces what Sleep does (a test with a manual clock advances it here); an empty hook restores
// the real pause.
void SetSleepHook(std::function<void(DWORD milliseconds)> hook);

} // namespace win32
