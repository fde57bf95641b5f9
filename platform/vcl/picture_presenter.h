// How a form's window shows the pictures a device presents into it: a presenter behind one
// interface, the window choosing which (the server-scaled picture in full screen on X at the
// mode's size, the painted picture otherwise), as a video front chooses its driver.
#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstdint>

#include "platform/win32/window_surface.h"

class QPainter;

namespace vcl {

class PicturePresenter {
public:
  virtual ~PicturePresenter() = default;
  // Whether it shows a picture of this size in the window, full screen or not.
  virtual bool Takes(QSize picture, bool fullScreen) const = 0;
  // Where the picture lies in the window; it is scaled onto that place.
  virtual void Place(const QRect &target) = 0;
  // A 32-bit A8R8G8B8 picture, `pitch` bytes a row; `changes`, when given, says which tiles may
  // differ from an earlier picture.
  virtual void Show(const std::uint32_t *pixels, int width, int height, int pitch,
                    const win32::ChangedTiles *changes) = 0;
  // Paints `region`, a part of the picture's place, as the window paints it.
  virtual void Paint(QPainter &painter, const QRegion &region) const = 0;
};

} // namespace vcl
