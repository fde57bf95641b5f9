// The desktop's applications for a type, over GIO, as the shell calls of this folder find them:
// FindExecutableA takes the program of one, ShellExecuteA starts one. The type is a document's
// content type ("text/plain") or an address's scheme ("x-scheme-handler/https").
#pragma once

// Included after the Windows types: GLib's TRUE and FALSE macros would rewrite their declarations.
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using DesktopApplication = std::unique_ptr<GAppInfo, GObjectUnref>;

// The document's type as the desktop's file manager sees it: from its name, and from its first
// bytes where the name leaves it open.
std::string ContentType(const std::filesystem::path &document);
// The applications for the type in the desktop's order: its default, then its associations
// (added ones and mimeinfo.cache less the removed ones, the type's parents after it), then the
// installed applications whose desktop files declare it.
std::vector<DesktopApplication> DesktopApplications(const char *type);

} // namespace win32
