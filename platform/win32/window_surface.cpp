/*
 * Keeps one process-wide table from window handles to the surfaces registered under them, which
 * FindWindowSurface looks up, and gives the rectangle conversion that counts every flagged tile as
 * changed.
 */
#include "platform/win32/window_surface.h"

#include <unordered_map>

namespace win32 {
namespace {

std::unordered_map<HWND, WindowSurface *> &Surfaces() {
  static std::unordered_map<HWND, WindowSurface *> surfaces;
  return surfaces;
}

} // namespace

std::vector<RECT> ChangedRectangles(const ChangedTiles &changes, int width, int height) {
  return ChangedRectangles(changes, width, height, [](int, int) { return true; });
}

// Registering again under a handle replaces the earlier surface; the table only holds the pointer,
// never owns it, until UnregisterWindowSurface.
void RegisterWindowSurface(HWND window, WindowSurface *surface) { Surfaces()[window] = surface; }

void UnregisterWindowSurface(HWND window) { Surfaces().erase(window); }

// Null for a handle with nothing registered.
WindowSurface *FindWindowSurface(HWND window) {
  auto found = Surfaces().find(window);
  return found == Surfaces().end() ? nullptr : found->second;
}

} // namespace win32
