/*
 * Sets up an XDG desktop of the test's own under a folder and writes its desktop files,
 * mimeapps.list and mimeinfo.cache, plus a shell script that records the arguments of each start.
 */
#include "tests/support/desktop.h"

#include "tests/support/files.h"

#include <cstdlib>

namespace support {

namespace fs = std::filesystem;

void WriteNotingProgram(const fs::path &program) {
  // $0 is the script's own path, so each start appends its arguments, one a line, to
  // "<program>.arguments", and the starts add up.
  WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.arguments\"\n");
  // owner_all makes the script runnable by its owner and takes away every other permission bit.
  fs::permissions(program, fs::perms::owner_all);
}

// Empty when the program was never started, since ReadFile gives empty for a missing file.
std::string NotedArguments(const fs::path &program) {
  return ReadFile(program.string() + ".arguments");
}

Desktop::Desktop(const fs::path &folder) : folder_(folder) {
  fs::create_directories(folder_ / "config");
  fs::create_directories(folder_ / "data" / "applications");
  fs::create_directories(folder_ / "system");
  // The link makes the system's MIME database visible while XDG_DATA_DIRS names only this folder;
  // it throws if the link already exists, so `folder` should be fresh.
  fs::create_directory_symlink("/usr/share/mime", folder_ / "system" / "mime");
  setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  // A folder that is never made, so no system-wide configuration is read; none of these variables
  // is restored afterwards.
  setenv("XDG_CONFIG_DIRS", (folder_ / "none").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (folder_ / "system").c_str(), 1);
}

void Desktop::AddApplication(const std::string &id, const DesktopApplication &application) const {
  // The id also serves as the Name line.
  WriteFile(folder_ / "data" / "applications" / id,
            "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + application.exec +
                "\nMimeType=" + application.mimeTypes +
                "\nTerminal=" + (application.terminal ? "true" : "false") + "\n");
}

void Desktop::WriteMimeApps(const std::string &groups) const {
  WriteFile(folder_ / "config" / "mimeapps.list", groups);
}

void Desktop::WriteMimeCache(const std::string &lines) const {
  WriteFile(folder_ / "data" / "applications" / "mimeinfo.cache", "[MIME Cache]\n" + lines);
}

} // namespace support
