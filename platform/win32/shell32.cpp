#include "platform/win32/shell32.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"

// After the Windows types: GLib's TRUE and FALSE macros would rewrite their declarations.
#include "platform/win32/desktop_applications.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr std::intptr_t kOpened = 42;

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

std::string Utf8(const char *cp932) { return win32::Cp932ToUtf8(cp932 ? cp932 : ""); }

bool IsDefaultVerb(const char *operation) {
  return !operation || !*operation || std::strcmp(operation, "open") == 0;
}

// An address ("https://...", "mailto:...") rather than a path: a scheme of two or more letters
// before the colon, so that no path is taken for one.
bool IsAddress(const std::string &file) {
  std::size_t colon = file.find(':');
  if (colon == std::string::npos || colon < 2)
    return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(file[i])) && !std::strchr("+-.", file[i]))
      return false;
  return true;
}

void AppendToLog(const char *logFile, const char *operation, const std::string &file,
                 const char *parameters, const char *directory, INT showCommand) {
  std::string line = Utf8(operation) + "\t" + file + "\t" + Utf8(parameters) + "\t" +
                     win32::LinuxFileName(directory ? directory : "") + "\t" +
                     std::to_string(showCommand) + "\n";
  if (std::FILE *log = std::fopen(logFile, "ab")) {
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
}

// What opening would give before anything is started: a verb or file that cannot be opened.
std::intptr_t Refusal(const char *operation, const std::string &target) {
  if (!IsDefaultVerb(operation))
    return SE_ERR_NOASSOC;
  std::error_code error;
  if (!IsAddress(target) && !std::filesystem::exists(target, error))
    return ERROR_FILE_NOT_FOUND;
  return 0;
}

struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};

// The type whose applications open `target`: an address's scheme as browsers declare it
// ("x-scheme-handler/https"), or the document's content type.
std::string TypeOf(const std::string &target) {
  if (!IsAddress(target))
    return win32::ContentType(target);
  std::string type = "x-scheme-handler/";
  for (char letter : target.substr(0, target.find(':')))
    type.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
  return type;
}

// What the application is given: the address, or the document as a file URI.
std::string UriOf(const std::string &target) {
  if (IsAddress(target))
    return target;
  std::error_code error;
  std::unique_ptr<char, Free> uri(
      g_filename_to_uri(std::filesystem::absolute(target, error).c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

// Starts the first of the desktop's applications for the target's type that can be started. GIO
// hands it the target as its Exec line asks (a path for %f, the URI for %u), and starts one that
// runs in a terminal inside one.
bool OpenWithDesktopApplication(const std::string &target) {
  std::string uri = UriOf(target);
  if (uri.empty())
    return false;
  GList uris{uri.data(), nullptr, nullptr};
  for (const win32::DesktopApplication &application :
       win32::DesktopApplications(TypeOf(target).c_str()))
    if (g_app_info_launch_uris(application.get(), &uris, nullptr, nullptr))
      return true;
  return false;
}

} // namespace

HINSTANCE ShellExecuteA(HWND, const char *operation, const char *file, const char *parameters,
                        const char *directory, INT showCommand) {
  std::string target = win32::LinuxFileName(file ? file : "");
  std::intptr_t refusal = Refusal(operation, target);
  const char *logFile = std::getenv(win32::kShellLogVariable);
  if (logFile && *logFile) {
    AppendToLog(logFile, operation, target, parameters, directory, showCommand);
    return Result(refusal ? refusal : kOpened);
  }
  if (refusal)
    return Result(refusal);
  return Result(OpenWithDesktopApplication(target) ? kOpened : SE_ERR_NOASSOC);
}
