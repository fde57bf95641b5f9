#include "platform/win32/shell32_associations.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "platform/win32/kernel32.h"

// After the Windows types: GLib's TRUE and FALSE macros would rewrite their declarations.
#include "platform/win32/desktop_applications.h"
#include <gio/gdesktopappinfo.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::intptr_t kFound = 42;

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct WordsFree {
  void operator()(gchar **words) const { g_strfreev(words); }
};

// The program that opens a document by itself: an application that needs a terminal would be
// started without one and end at once. The program is the first word of the Exec line as GIO's
// own launch parses it (g_app_info_get_executable cuts the line at its first blank, quotes and
// all), looked up in PATH.
std::optional<std::string> Program(GAppInfo *application) {
  if (g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(application), "Terminal"))
    return std::nullopt;
  const char *commandLine = g_app_info_get_commandline(application);
  gchar **words = nullptr;
  if (!commandLine || !g_shell_parse_argv(commandLine, nullptr, &words, nullptr))
    return std::nullopt;
  std::unique_ptr<gchar *, WordsFree> ownedWords(words);
  std::unique_ptr<char, Free> path(g_find_program_in_path(words[0]));
  if (!path)
    return std::nullopt;
  return path.get();
}

} // namespace

HINSTANCE FindExecutableA(const char *file, const char *directory, char *result) {
  if (result)
    result[0] = '\0';
  fs::path document = win32::LinuxFileName(file ? file : "");
  if (document.is_relative() && directory && *directory)
    document = fs::path(win32::LinuxFileName(directory)) / document;
  std::error_code error;
  if (!fs::exists(document, error))
    return Result(ERROR_FILE_NOT_FOUND);
  for (const win32::DesktopApplication &application :
       win32::DesktopApplications(win32::ContentType(document).c_str())) {
    std::optional<std::string> program = Program(application.get());
    if (!program)
      continue;
    std::optional<std::string> path = win32::SystemFileName(*program);
    if (!path || path->size() >= MAX_PATH)
      continue;
    if (result)
      std::memcpy(result, path->c_str(), path->size() + 1);
    return Result(kFound);
  }
  return Result(SE_ERR_NOASSOC);
}
