#include "platform/win32/kernel32_files.h"

#include "platform/win32/file_names.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path LinuxPath(const char *cp932Path) { return fs::path(win32::LinuxFileName(cp932Path)); }

} // namespace

BOOL CopyFileA(const char *existingFileName, const char *newFileName, BOOL failIfExists) {
  if (!existingFileName || !newFileName)
    return FALSE;
  fs::path source = LinuxPath(existingFileName);
  fs::path target = LinuxPath(newFileName);
  std::error_code error;
  if (!fs::is_regular_file(source, error))
    return FALSE;
  fs::copy_options options =
      failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  bool copied = fs::copy_file(source, target, options, error);
  return copied && !error ? TRUE : FALSE;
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
