#include "platform/win32/shell32_associations.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/kernel32_process.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::intptr_t kFound = 42;

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

std::string Environment(const char *name, const std::string &fallback) {
  const char *value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::vector<std::string> SplitList(const std::string &list, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(list);
  for (std::string part; std::getline(stream, part, separator);)
    if (!part.empty())
      parts.push_back(part);
  return parts;
}

std::string Home() { return Environment("HOME", "/"); }

std::vector<fs::path> DataFolders() {
  std::vector<fs::path> folders{Environment("XDG_DATA_HOME", Home() + "/.local/share")};
  for (const std::string &folder :
       SplitList(Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
    folders.emplace_back(folder);
  return folders;
}

// mimeapps.list files in the order the desktop reads them.
std::vector<fs::path> MimeAppsLists() {
  std::vector<fs::path> lists{fs::path(Environment("XDG_CONFIG_HOME", Home() + "/.config")) /
                              "mimeapps.list"};
  for (const std::string &folder : SplitList(Environment("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
    lists.push_back(fs::path(folder) / "mimeapps.list");
  for (const fs::path &folder : DataFolders())
    lists.push_back(folder / "applications" / "mimeapps.list");
  return lists;
}

// The desktop-entry ids listed for `mimeType` under `group` of a key file.
std::vector<std::string> ListedApplications(const fs::path &file, const std::string &group,
                                            const std::string &mimeType) {
  std::ifstream stream(file);
  std::string line;
  bool inGroup = false;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[" + group + "]";
      continue;
    }
    if (inGroup && line.rfind(mimeType + "=", 0) == 0)
      return SplitList(line.substr(mimeType.size() + 1), ';');
  }
  return {};
}

std::optional<fs::path> DesktopEntry(const std::string &id) {
  for (const fs::path &folder : DataFolders()) {
    fs::path entry = folder / "applications" / id;
    std::error_code error;
    if (fs::is_regular_file(entry, error))
      return entry;
  }
  return std::nullopt;
}

std::string ExecLine(const fs::path &entry) {
  std::ifstream stream(entry);
  std::string line;
  bool inEntry = false;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.front() == '[')
      inEntry = line.rfind("[Desktop Entry]", 0) == 0;
    else if (inEntry && line.rfind("Exec=", 0) == 0)
      return line.substr(5);
  }
  return {};
}

std::optional<fs::path> InPath(const std::string &program) {
  if (program.find('/') != std::string::npos)
    return fs::path(program);
  for (const std::string &folder : SplitList(Environment("PATH", "/usr/bin:/bin"), ':')) {
    fs::path candidate = fs::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// The program of the first listed application that can be found.
std::optional<fs::path> ProgramOf(const std::vector<std::string> &ids) {
  for (const std::string &id : ids) {
    std::optional<fs::path> entry = DesktopEntry(id);
    if (!entry)
      continue;
    std::vector<std::string> words = win32::SplitCommandLine(ExecLine(*entry));
    if (words.empty())
      continue;
    if (std::optional<fs::path> program = InPath(words.front()))
      return program;
  }
  return std::nullopt;
}

std::optional<fs::path> AssociatedProgram(const std::string &mimeType) {
  for (const fs::path &list : MimeAppsLists())
    if (auto program = ProgramOf(ListedApplications(list, "Default Applications", mimeType)))
      return program;
  for (const fs::path &folder : DataFolders())
    if (auto program = ProgramOf(
            ListedApplications(folder / "applications" / "mimeinfo.cache", "MIME Cache", mimeType)))
      return program;
  return std::nullopt;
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
  QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(document.string()));
  QStringList mimeTypes{type.name()};
  mimeTypes += type.allAncestors();
  for (const QString &mimeType : mimeTypes) {
    std::optional<fs::path> program = AssociatedProgram(mimeType.toStdString());
    if (!program)
      continue;
    std::optional<std::string> path = win32::SystemFileName(program->string());
    if (!path || path->size() >= MAX_PATH)
      continue;
    if (result)
      std::memcpy(result, path->c_str(), path->size() + 1);
    return Result(kFound);
  }
  return Result(SE_ERR_NOASSOC);
}
