// The form widget's full-screen picture presented through the X server (apart from the rest of
// the widget, whose VCL names clash with Xlib's).
#pragma once

#include <QRect>
#include <QSize>
#include <QWindow>

#include <cstdint>
#include <memory>

#include "platform/win32/window_surface.h"

namespace vcl {

// The full-screen picture shown through the X server, which stretches it: each picture goes into
// shared memory once and the server scales it into a child window over the picture's place, so
// the program's cost does not grow with the screen. Input passes through to the form's window.
class ServerScaledPicture {
public:
  // Nothing when the display cannot do it (no X11, no shared memory or no render extension).
  static std::unique_ptr<ServerScaledPicture> Create(WId parent, QSize mode);
  ~ServerScaledPicture();
  ServerScaledPicture(const ServerScaledPicture &) = delete;
  ServerScaledPicture &operator=(const ServerScaledPicture &) = delete;

  void Place(const QRect &target);
  // Sends what differs from the picture the server holds: of the tiles that changed since it
  // (`changes`, when its `since` is that picture; otherwise every tile), those that compare
  // unequal.
  void Show(const std::uint32_t *pixels, int pitch, const win32::ChangedTiles *changes);

private:
  struct X11State;
  explicit ServerScaledPicture(std::unique_ptr<X11State> state);
  std::unique_ptr<X11State> x_;
};

} // namespace vcl
