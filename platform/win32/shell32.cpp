#include "platform/win32/shell32.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  QUrl url = IsAddress(target) ? QUrl(QString::fromStdString(target))
                               : QUrl::fromLocalFile(QString::fromStdString(target));
  return Result(QDesktopServices::openUrl(url) ? kOpened : SE_ERR_NOASSOC);
}
