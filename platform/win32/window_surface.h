// How a device presents into a window of this program. A window that can show pictures
// (a form of the VCL layer) registers a surface under its handle; the Direct3D stand-in finds it
// by the device window's handle. A handle with no surface (a test device with no window) simply
// shows nothing.
#pragma once

#include "platform/win32/windows_types.h"

namespace win32 {

class WindowSurface {
public:
  virtual ~WindowSurface() = default;
  // A 32-bit A8R8G8B8 picture, `pitch` bytes per row, top row first, to be shown in the window
  // (scaled to its client area keeping its shape when the window is full screen).
  virtual void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch) = 0;
  // The window becomes a borderless full-screen window showing a `width` x `height` mode, or
  // goes back to what it was.
  virtual void EnterFullScreen(int width, int height) = 0;
  virtual void LeaveFullScreen() = 0;
  virtual SIZE ClientSize() const = 0;
};

void RegisterWindowSurface(HWND window, WindowSurface *surface);
void UnregisterWindowSurface(HWND window);
WindowSurface *FindWindowSurface(HWND window);

} // namespace win32
