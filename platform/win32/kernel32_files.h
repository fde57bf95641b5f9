// The kernel32 file calls the system makes: copying and deleting one file, and telling which
// file or folder a path names. Names are code page 932 paths.
#pragma once

#include "platform/win32/windows_types.h"

#include <compare>
#include <cstdint>

// Copies the file's bytes and permission bits to `newFileName`. With `failIfExists` an existing
// target is kept and the call fails; otherwise the target is replaced. FALSE when the source is
// missing or is a folder, or when the copy cannot be made.
BOOL CopyFileA(const char *existingFileName, const char *newFileName, BOOL failIfExists);
// Deletes a file (never a folder). FALSE when there is no such file or it cannot be deleted.
BOOL DeleteFileA(const char *fileName);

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
