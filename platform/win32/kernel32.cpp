/*
 * Answers the Windows folder and the running program's path and folder in code page 932, and
 * pauses the calling thread. GetWindowsDirectoryA picks $WINDIR or a folder under the user's data
 * home. WindowsFolder calls it a second time with the size it asked for. ProgramPath reads the
 * /proc/self/exe link. Each path goes through CarriedPath, which ends the program when the path
 * has no code page 932 form. Sleep hands the pause to a hook set by SetSleepHook when there is
 * one.
 */
#include "platform/win32/kernel32.h"

#include "platform/win32/file_names.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// A function-local static, built on first use, so a caller during static initialisation finds it
// constructed.
std::function<void(DWORD)> &SleepHook() {
  static std::function<void(DWORD)> hook;
  return hook;
}

bool IsAbsolute(const char *path) { return path && path[0] == '/'; }

std::string WithoutTrailingDelimiters(std::string path) {
  // Keeps a lone "/" so the root is not emptied; "/data//" becomes "/data".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The default folder stands for a Windows folder that always exists, so it is made on first use.
std::string DefaultWindowsFolder() {
  const char *dataHome = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative XDG_DATA_HOME counts as unset.
  if (IsAbsolute(dataHome))
    base = dataHome;
  else
    base = std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/share";
  std::string folder = WithoutTrailingDelimiters(base) + "/" PLATFORM_PROGRAM_FOLDER "/Windows";
  std::error_code error;
  // The error is dropped: the path is returned whether or not the folder could be made.
  std::filesystem::create_directories(folder, error);
  return folder;
}

// The code page 932 form of a folder the program was given; the program ends when it has none.
std::string CarriedPath(const std::string &linuxPath) {
  std::optional<std::string> path = win32::SystemFileName(linuxPath);
  if (!path)
    win32::StopForUncarriedPath(linuxPath);
  return *path;
}

} // namespace

UINT GetWindowsDirectoryA(char *buffer, UINT size) {
  const char *windir = std::getenv("WINDIR");
  std::string folder =
      CarriedPath(IsAbsolute(windir) ? WithoutTrailingDelimiters(windir) : DefaultWindowsFolder());
  UINT length = static_cast<UINT>(folder.size());
  // A 10-byte folder needs size 11; with size 10 nothing is copied and 11 is returned.
  if (!buffer || size <= length)
    return length + 1;
  std::memcpy(buffer, folder.c_str(), length + 1);
  return length;
}

void Sleep(DWORD milliseconds) {
  if (SleepHook()) {
    SleepHook()(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace win32 {

std::string ProgramPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return CarriedPath(error ? std::string() : path.string());
}

std::string WindowsFolder() {
  std::string buffer(MAX_PATH + 1, '\0');
  UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  // A result of at least the buffer's size is the size needed, NUL included, so the second call
  // fits exactly.
  if (length >= buffer.size()) {
    buffer.assign(length, '\0');
    GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  }
  // Building the string from c_str stops at the NUL, dropping the zero padding left in the first
  // buffer.
  return buffer.c_str();
}

std::string ProgramFolder() {
  std::string path = ProgramPath();
  // Keeps the final "/". A path without one gives npos + 1, which wraps to 0 and yields an empty
  // folder.
  return path.substr(0, path.rfind('/') + 1);
}

void SetSleepHook(std::function<void(DWORD milliseconds)> hook) { SleepHook() = std::move(hook); }

} // namespace win32
