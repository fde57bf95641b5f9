#include "platform/vcl/sysutils.h"

#include "platform/win32/file_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

AnsiString NotAnIntegerMessage(const AnsiString &text) {
  return "'" + text + "'" + win32::Utf8ToCp932(" は整数ではありません");
}

// Index of the last path delimiter that is not the trail byte of a double-byte character.
std::size_t LastDelimiter(const AnsiString &path, std::string_view delimiters) {
  std::size_t last = AnsiString::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (delimiters.find(path[i]) != std::string_view::npos)
      last = i;
  }
  return last;
}

} // namespace

std::int32_t StrToInt(const AnsiString &text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ')
    digits.remove_prefix(1);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (!digits.empty() && digits.front() == '$') {
    base = 16;
    digits.remove_prefix(1);
  } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // from_chars takes a sign of its own, which would let "--5" or "$-5" through.
  if (!digits.empty() && digits.front() == '-')
    throw EConvertError(NotAnIntegerMessage(text));
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw EConvertError(NotAnIntegerMessage(text));
  if (negative)
    value = -value;
  bool fits = base == 16 ? (value >= INT32_MIN && value <= UINT32_MAX)
                         : (value >= INT32_MIN && value <= INT32_MAX);
  if (!fits)
    throw EConvertError(NotAnIntegerMessage(text));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

AnsiString IntToStr(std::int64_t value) { return std::to_string(value); }

std::string FileSystemPath(const AnsiString &cp932Path) { return win32::LinuxFileName(cp932Path); }

bool FileExists(const AnsiString &fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(FileSystemPath(fileName), error);
}

bool DirectoryExists(const AnsiString &folder) {
  std::error_code error;
  return std::filesystem::is_directory(FileSystemPath(folder), error);
}

bool ForceDirectories(const AnsiString &folder) {
  std::error_code error;
  std::filesystem::create_directories(FileSystemPath(folder), error);
  return DirectoryExists(folder);
}

AnsiString ExtractFilePath(const AnsiString &fileName) {
  std::size_t last = LastDelimiter(fileName, "/");
  return last == AnsiString::npos ? AnsiString() : fileName.substr(0, last + 1);
}

AnsiString ExtractFileName(const AnsiString &fileName) {
  std::size_t last = LastDelimiter(fileName, "/");
  return last == AnsiString::npos ? fileName : fileName.substr(last + 1);
}

AnsiString ExtractFileExt(const AnsiString &fileName) {
  std::size_t last = LastDelimiter(fileName, "/.");
  return last == AnsiString::npos || fileName[last] != '.' ? AnsiString() : fileName.substr(last);
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString &folder) {
  std::size_t last = LastDelimiter(folder, "/");
  return !folder.empty() && last == folder.size() - 1 ? folder : folder + PathDelim;
}

namespace {

[[noreturn]] void ThrowCreateError(const AnsiString &fileName, int error) {
  throw EFCreateError(win32::Utf8ToCp932("ファイル ") + "\"" + fileName + "\"" +
                      win32::Utf8ToCp932(" を作成できません。") +
                      win32::Utf8ToCp932(std::strerror(error)));
}

mode_t NewFileMode(const std::string &path, vcl::FileAccess access) {
  if (access == vcl::FileAccess::OwnerOnly)
    return S_IRUSR | S_IWUSR;
  struct stat old {};
  if (stat(path.c_str(), &old) == 0)
    return old.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void SyncFolder(const std::string &path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
}

// The new contents go into "<file>.partial-XXXXXX" (mkstemp's six characters), a name no user
// file is likely to have, so that what a killed write left behind can be told apart.
constexpr std::string_view kPartialInfix = ".partial-";

bool IsPartialOf(const std::string &name, const std::string &fileName) {
  std::string prefix = fileName + std::string(kPartialInfix);
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c); });
}

// A writer holds a lock on its new file until the file has its final name; one that nobody holds
// was left by a write that never ended, and goes.
void RemoveAbandonedPartial(const std::filesystem::path &partial) {
  int descriptor = open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0)
    return;
  struct stat held {
  }, named{};
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &held) == 0 &&
      lstat(partial.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
      held.st_dev == named.st_dev)
    unlink(partial.c_str());
  close(descriptor);
}

void RemoveAbandonedPartials(const std::string &path) {
  std::filesystem::path file(path);
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  std::string fileName = file.filename().string();
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error))
    if (IsPartialOf(entries->path().filename().string(), fileName))
      RemoveAbandonedPartial(entries->path());
}

// A new file beside `path`, locked; -1 with errno set when it cannot be made.
int CreatePartial(const std::string &path, std::string &partial) {
  for (;;) {
    partial = path + std::string(kPartialInfix) + "XXXXXX";
    int descriptor = mkstemp(partial.data());
    if (descriptor < 0)
      return -1;
    struct stat made {};
    if (flock(descriptor, LOCK_EX) != 0 || fstat(descriptor, &made) != 0) {
      int error = errno;
      unlink(partial.c_str());
      close(descriptor);
      errno = error;
      return -1;
    }
    // Another writer's clean-up may have taken the file before the lock was held.
    if (made.st_nlink > 0)
      return descriptor;
    close(descriptor);
  }
}

} // namespace

void vcl::WriteFileWhole(const AnsiString &fileName, std::string_view bytes, FileAccess access) {
  std::string path = FileSystemPath(fileName);
  // The new file would take the old one's place whatever its permissions, since only the folder's
  // count for a rename: a file the user may not write is refused as an open for writing would be.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    ThrowCreateError(fileName, errno);
  RemoveAbandonedPartials(path);
  std::string temporary;
  int descriptor = CreatePartial(path, temporary);
  if (descriptor < 0)
    ThrowCreateError(fileName, errno);
  bool renamed = fchmod(descriptor, NewFileMode(path, access)) == 0 &&
                 WriteAll(descriptor, bytes) && fsync(descriptor) == 0 &&
                 rename(temporary.c_str(), path.c_str()) == 0;
  int error = errno;
  if (!renamed)
    unlink(temporary.c_str());
  // The bytes are on disk (fsync); closing ends the lock, which is held until the file has its
  // final name so that it never looks abandoned.
  close(descriptor);
  if (!renamed)
    ThrowCreateError(fileName, error);
  SyncFolder(path);
}
