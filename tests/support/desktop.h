// A desktop of the test's own for the lookup and start of the application that opens a file
// type or an address: XDG folders below a folder, set in the environment, with the system's MIME
// database but none of its applications.
//
//   support::Desktop desktop(folder);
//   desktop.AddApplication("edit.desktop", {.exec = "edit %F", .mimeTypes = "text/plain;"});
//   desktop.WriteMimeApps("[Default Applications]\ntext/plain=edit.desktop;\n");
//
// The desktop's library reads the folders once a process and indexes them in the background, so
// a test that looks up applications runs in a process of its own (support::RanInOwnProcess).
#pragma once

#include <filesystem>
#include <string>

namespace support {

struct DesktopApplication {
  std::string exec;           // the Exec line
  std::string mimeTypes = ""; // the MimeType line, as "text/plain;"
  bool terminal = false;      // Terminal=true: it runs in a terminal
};

// A program of the desktop's for tests: a script at `program` that notes the arguments of each
// start, one a line, where NotedArguments reads them.
void WriteNotingProgram(const std::filesystem::path &program);
std::string NotedArguments(const std::filesystem::path &program);

class Desktop {
public:
  explicit Desktop(const std::filesystem::path &folder);

  // A desktop file `id` in the data folder's applications/ (a "/" in `id` makes a subfolder).
  void AddApplication(const std::string &id, const DesktopApplication &application) const;
  // The user's mimeapps.list, the groups as written.
  void WriteMimeApps(const std::string &groups) const;
  // The data folder's mimeinfo.cache, its "[MIME Cache]" lines.
  void WriteMimeCache(const std::string &lines) const;

private:
  std::filesystem::path folder_;
};

} // namespace support
