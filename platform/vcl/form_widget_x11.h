// The form widget's full-screen picture presented through the X server (apart from the rest of
// the widget, whose VCL names clash with Xlib's).
#pragma once

#include "platform/vcl/picture_presenter.h"

#include <QWindow>

#include <memory>

namespace vcl {

// The full-screen picture shown through the X server, which stretches it: each picture goes into
// shared memory once and the server scales it into a child window over the picture's place, so
// the program's cost does not grow with the screen. Input passes through to the form's window.
class ServerScaledPicture : public PicturePresenter {
public:
  // Nothing when the display cannot do it (no X11, no shared memory or no render extension).
  static std::unique_ptr<ServerScaledPicture> Create(WId parent, QSize mode);
  ~ServerScaledPicture() override;
  ServerScaledPicture(const ServerScaledPicture &) = delete;
  ServerScaledPicture &operator=(const ServerScaledPicture &) = delete;

  // Only the full-screen mode's picture, at the mode's size.
  bool Takes(QSize picture, bool fullScreen) const override;
  void Place(const QRect &target) override;
  // Sends what differs from the picture the server holds: of the tiles that changed since it
  // (`changes`, when its `since` is that picture; otherwise every tile), those that compare
  // unequal. The picture is the mode's size.
  void Show(const std::uint32_t *pixels, int width, int height, int pitch,
            const win32::ChangedTiles *changes) override;
  // The picture lies over its place; the window's own pixels there stay black.
  void Paint(QPainter &painter, const QRegion &region) const override;

private:
  struct X11State;
  explicit ServerScaledPicture(std::unique_ptr<X11State> state);
  std::unique_ptr<X11State> x_;
};

} // namespace vcl
