#include "platform/win32/shell32_associations.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "platform/win32/kernel32.h"

// After the Windows types: GLib's TRUE and FALSE macros would rewrite their declarations.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::intptr_t kFound = 42;

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct WordsFree {
  void operator()(gchar **words) const { g_strfreev(words); }
};
using Application = std::unique_ptr<GAppInfo, ObjectUnref>;

// The document's type as the desktop's file manager sees it: from its name, and from its first
// bytes where the name leaves it open. GIO's own local files, so no VFS module is loaded.
std::string ContentType(const fs::path &document) {
  std::unique_ptr<GFile, ObjectUnref> file(
      g_vfs_get_file_for_path(g_vfs_get_local(), document.c_str()));
  std::unique_ptr<GFileInfo, ObjectUnref> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                        nullptr, nullptr));
  const char *type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  return type ? type : "application/octet-stream";
}

// Moves the applications of a GIO list to the end of `applications`.
void Append(std::vector<Application> &applications, GList *list) {
  for (GList *item = list; item; item = item->next)
    applications.emplace_back(G_APP_INFO(item->data));
  g_list_free(list);
}

// 0: the application declares the type itself, 1: a type it is a kind of, 2: neither.
int Declares(GAppInfo *application, const char *type) {
  int closest = 2;
  if (const char **declared = g_app_info_get_supported_types(application))
    for (; *declared; ++declared)
      closest = std::min(closest, g_content_type_equals(type, *declared) ? 0
                                  : g_content_type_is_a(type, *declared) ? 1
                                                                         : 2);
  return closest;
}

// The installed applications whose desktop files declare the type, the type itself before the
// types it is a kind of, then by id. GIO's associations know these lines only through
// mimeinfo.cache, which a system without desktop-file-utils does not have.
std::vector<Application> DeclaringApplications(const char *type) {
  std::vector<Application> all;
  Append(all, g_app_info_get_all());
  std::vector<std::pair<int, Application>> ranked;
  for (Application &application : all)
    if (const int rank = Declares(application.get(), type); rank < 2)
      ranked.emplace_back(rank, std::move(application));
  std::sort(ranked.begin(), ranked.end(), [](const auto &left, const auto &right) {
    if (left.first != right.first)
      return left.first < right.first;
    return std::strcmp(g_app_info_get_id(left.second.get()),
                       g_app_info_get_id(right.second.get())) < 0;
  });
  std::vector<Application> declaring;
  for (auto &[rank, application] : ranked)
    declaring.push_back(std::move(application));
  return declaring;
}

// The applications for the type in the desktop's order: its default, then its associations
// (added ones and mimeinfo.cache less the removed ones, the type's parents after it), then the
// desktop files that declare it.
std::vector<Application> Applications(const char *type) {
  std::vector<Application> applications;
  if (GAppInfo *preferred = g_app_info_get_default_for_type(type, FALSE))
    applications.emplace_back(preferred);
  Append(applications, g_app_info_get_all_for_type(type));
  for (Application &declaring : DeclaringApplications(type))
    applications.push_back(std::move(declaring));
  return applications;
}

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
  for (const Application &application : Applications(ContentType(document).c_str())) {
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
