#include "platform/win32/kernel32_files.h"

#include "platform/win32/file_names.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

thread_local DWORD lastError = 0;

fs::path LinuxPath(const char *cp932Path) { return fs::path(win32::LinuxFileName(cp932Path)); }

BOOL Fail(DWORD code) {
  lastError = code;
  return FALSE;
}

// The Windows code for the errno of a failed step; `notFound` is what a missing name means in
// that step (the source file, or a folder on the target's path).
DWORD ErrorCode(int error, DWORD notFound) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return notFound;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return ERROR_ACCESS_DENIED;
  case EEXIST:
    return ERROR_FILE_EXISTS;
  case ENOSPC:
  case EDQUOT:
    return ERROR_DISK_FULL;
  default:
    return ERROR_GEN_FAILURE;
  }
}

// The file the copy replaces: the target, or the file a link there names.
fs::path TargetFile(const fs::path &target) {
  std::error_code error;
  if (fs::is_symlink(target, error) && fs::exists(target, error)) {
    fs::path named = fs::canonical(target, error);
    if (!error)
      return named;
  }
  return target;
}

// Copies the rest of `source` to `target`; 0, or the errno of the read or write that failed.
int CopyBytes(int source, int target) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0 ? 0 : errno;
    for (ssize_t done = 0; done < got;) {
      ssize_t written = write(target, buffer.data() + done, static_cast<size_t>(got - done));
      if (written < 0 && errno == EINTR)
        continue;
      if (written < 0)
        return errno;
      done += written;
    }
  }
}

// Gives the finished copy the target's name; 0, or the errno that kept it from it.
int PutInPlace(const std::string &partial, const std::string &target, bool keepExisting) {
  if (!keepExisting)
    return std::rename(partial.c_str(), target.c_str()) == 0 ? 0 : errno;
  // Taking the name only when nobody has it, in one step, so a file made meanwhile is kept.
  if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system that knows no such rename (NFS): a new link to a taken name fails as well.
  if (link(partial.c_str(), target.c_str()) != 0)
    return errno;
  unlink(partial.c_str());
  return 0;
}

// Puts the file's new name on the disk too.
void SyncFolder(const fs::path &file) {
  int folder = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

// Writes the source's bytes and mode into a new file beside `target` and renames it over the
// target; 0, or the errno of the step that failed, when no new file is left behind.
int CopyBeside(int source, mode_t mode, const fs::path &target, bool keepExisting) {
  std::string partial = target.string() + ".copy-XXXXXX";
  int copy = mkostemp(partial.data(), O_CLOEXEC);
  if (copy < 0)
    return errno;
  int error = CopyBytes(source, copy);
  if (!error && fchmod(copy, mode) != 0)
    error = errno;
  if (!error && fsync(copy) != 0)
    error = errno;
  if (close(copy) != 0 && !error)
    error = errno;
  if (!error)
    error = PutInPlace(partial, target.string(), keepExisting);
  if (error)
    unlink(partial.c_str());
  return error;
}

// What keeps the copy from replacing an existing target: 0, or the errno of a write refused. Only
// the folder's permissions count for a rename, so a target the user may not write is refused as
// writing it would be.
int ReplaceRefusal(const fs::path &target) {
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
    return 0;
  return errno;
}

// Copies the opened source over `target`; 0, or the errno of the step that failed.
int CopyOpenedFile(int source, const fs::path &target, bool keepExisting) {
  struct stat status {};
  if (fstat(source, &status) != 0)
    return errno;
  // Anything but a file (a folder, a named pipe) is refused as a folder is.
  if (!S_ISREG(status.st_mode))
    return EISDIR;
  if (int refusal = keepExisting ? 0 : ReplaceRefusal(target))
    return refusal;
  return CopyBeside(source, status.st_mode & 07777, target, keepExisting);
}

} // namespace

BOOL CopyFileA(const char *existingFileName, const char *newFileName, BOOL failIfExists) {
  if (!existingFileName)
    return Fail(ERROR_FILE_NOT_FOUND);
  if (!newFileName)
    return Fail(ERROR_PATH_NOT_FOUND);
  // Not blocking, so that a named pipe is refused rather than waited on.
  int source = open(LinuxPath(existingFileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source < 0)
    return Fail(ErrorCode(errno, ERROR_FILE_NOT_FOUND));
  fs::path target = TargetFile(LinuxPath(newFileName));
  int error = CopyOpenedFile(source, target, failIfExists);
  close(source);
  if (error)
    return Fail(ErrorCode(error, ERROR_PATH_NOT_FOUND));
  SyncFolder(target);
  return TRUE;
}

BOOL DeleteFileA(const char *fileName) {
  if (!fileName)
    return FALSE;
  fs::path path = LinuxPath(fileName);
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error)))
    return FALSE;
  return fs::remove(path, error) && !error ? TRUE : FALSE;
}

DWORD GetLastError() { return lastError; }

namespace win32 {

bool IdentifyFile(const char *cp932Path, FileIdentity &identity) {
  struct stat status {};
  if (!cp932Path || ::stat(LinuxPath(cp932Path).c_str(), &status) != 0)
    return false;
  identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

} // namespace win32
