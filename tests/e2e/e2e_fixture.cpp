/*
 * Gives the end-to-end tests the paths of the programs they run. SAYLOOM_DIST_DIR overrides the
 * built dist folder for the saver; the other paths are fixed at build time.
 */
#include "e2e_fixture.h"

#include <cstdlib>

namespace e2e {

std::string SaverProgram() {
  const char *dist = std::getenv("SAYLOOM_DIST_DIR");
  return std::string(dist ? dist : SAYLOOM_BUILT_DIST_DIR) + "/ルミナーレ.scr";
}

std::string SaverProgramIn(const std::filesystem::path &folder) {
  return (folder / std::filesystem::path(SaverProgram()).filename()).string();
}

std::string HostWindowProgram() { return SAYLOOM_HOST_WINDOW; }

std::string KeyboardGrabProgram() { return SAYLOOM_KEYBOARD_GRAB; }

std::string OutputFolder() { return SAYLOOM_E2E_OUTPUT_DIR; }

} // namespace e2e
