// The kernel32 file calls the system makes: copying and deleting one file, and telling which
// file or folder a path names. Names are code page 932 paths.
#pragma once

#include "platform/win32/system_errors.h"
#include "platform/win32/windows_types.h"

#include <compare>
#include <cstdint>

// Copies the file's bytes and permission bits to `newFileName`, whole or not at all: the copy is
// written to a new file beside the target, flushed and renamed over it, so a program running from
// the old file keeps it and a failed copy (a full disk) leaves the target as it was. With
// `failIfExists` an existing target is kept and the call fails; otherwise the target is replaced,
// unless the user may not write it. A link as the target is kept, and the file it names replaced.
// FALSE when the source is missing or is a folder, or when the copy cannot be made; GetLastError
// then tells why.
BOOL CopyFileA(const char *existingFileName, const char *newFileName, BOOL failIfExists);
// Deletes a file (never a folder). FALSE when there is no such file or it cannot be deleted.
BOOL DeleteFileA(const char *fileName);
// Why the calling thread's last failed CopyFileA failed: ERROR_FILE_NOT_FOUND (no source),
// ERROR_PATH_NOT_FOUND (no target folder), ERROR_ACCESS_DENIED (a folder, a read-only folder or
// target), ERROR_FILE_EXISTS, ERROR_DISK_FULL, or ERROR_GEN_FAILURE for any other fault.
DWORD GetLastError();

namespace win32 {

// Which file or folder a path names, links followed: the volume and the file's index on it, as
// the platform's file information tells them (two paths to one folder give the same identity).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity &) const = default;
};

// False when the path names nothing.
bool IdentifyFile(const char *cp932Path, FileIdentity &identity);

} // namespace win32
