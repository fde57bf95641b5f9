// The shell32 call the system makes: opening a document or a web address with the program the
// desktop associates with it.
#pragma once

#include "platform/win32/system_errors.h"
#include "platform/win32/windows_types.h"

// The result of ShellExecuteA: a value above 32 means success, others are ERROR_FILE_NOT_FOUND
// or SE_ERR_NOASSOC.
using HINSTANCE = struct HINSTANCE__ *;

constexpr int SE_ERR_NOASSOC = 31;

// Opens `file` (a code page 932 path, or an address such as "https://...") as the desktop's
// "open" does: starts the desktop's application for the document's type or the address's scheme.
// Only the default verb (null, "" or "open") is known; parameters, working folder and show
// command are not used on Linux. When kShellLogVariable names a file, each call is
// appended to it as one UTF-8 line (verb, file, parameters, folder, show command, tab separated)
// and nothing is opened; the result is still the refusal of an unknown verb or a missing file.
HINSTANCE ShellExecuteA(HWND owner, const char *operation, const char *file, const char *parameters,
                        const char *directory, INT showCommand);

namespace win32 {
// The program's own prefix (given by the build) and SHELL_LOG.
constexpr const char *kShellLogVariable = PLATFORM_VARIABLE_PREFIX "SHELL_LOG";
} // namespace win32
