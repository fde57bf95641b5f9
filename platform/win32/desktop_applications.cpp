#include "platform/win32/desktop_applications.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace win32 {

namespace {

// Moves the applications of a GIO list to the end of `applications`.
void Append(std::vector<DesktopApplication> &applications, GList *list) {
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
std::vector<DesktopApplication> DeclaringApplications(const char *type) {
  std::vector<DesktopApplication> all;
  Append(all, g_app_info_get_all());
  std::vector<std::pair<int, DesktopApplication>> ranked;
  for (DesktopApplication &application : all)
    if (const int rank = Declares(application.get(), type); rank < 2)
      ranked.emplace_back(rank, std::move(application));
  std::sort(ranked.begin(), ranked.end(), [](const auto &left, const auto &right) {
    if (left.first != right.first)
      return left.first < right.first;
    return std::strcmp(g_app_info_get_id(left.second.get()),
                       g_app_info_get_id(right.second.get())) < 0;
  });
  std::vector<DesktopApplication> declaring;
  for (auto &[rank, application] : ranked)
    declaring.push_back(std::move(application));
  return declaring;
}

} // namespace

// GIO's own local files, so no VFS module is loaded.
std::string ContentType(const std::filesystem::path &document) {
  std::unique_ptr<GFile, GObjectUnref> file(
      g_vfs_get_file_for_path(g_vfs_get_local(), document.c_str()));
  std::unique_ptr<GFileInfo, GObjectUnref> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                        nullptr, nullptr));
  const char *type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  return type ? type : "application/octet-stream";
}

std::vector<DesktopApplication> DesktopApplications(const char *type) {
  std::vector<DesktopApplication> applications;
  if (GAppInfo *preferred = g_app_info_get_default_for_type(type, FALSE))
    applications.emplace_back(preferred);
  Append(applications, g_app_info_get_all_for_type(type));
  for (DesktopApplication &declaring : DeclaringApplications(type))
    applications.push_back(std::move(declaring));
  return applications;
}

} // namespace win32
