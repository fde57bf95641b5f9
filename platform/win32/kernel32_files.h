// The kernel32 file calls the system makes: copying and deleting one file. Names are code page
// 932 paths.
#pragma once

#include "platform/win32/windows_types.h"

// Copies the file's bytes and permission bits to `newFileName`. With `failIfExists` an existing
// target is kept and the call fails; otherwise the target is replaced. FALSE when the source is
// missing or is a folder, or when the copy cannot be made.
BOOL CopyFileA(const char *existingFileName, const char *newFileName, BOOL failIfExists);
// Deletes a file (never a folder). FALSE when there is no such file or it cannot be deleted.
BOOL DeleteFileA(const char *fileName);
