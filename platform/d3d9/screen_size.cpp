/*
 * Reports the primary screen's pixel size; the X route opens a display connection of its own on
 * each call and closes it again before returning the default screen's size.
 */
#include "platform/d3d9/screen_size.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>

namespace d3d9 {

ScreenExtent ScreenSize() {
  if (QGuiApplication::instance() && QGuiApplication::primaryScreen()) {
    QSize size = QGuiApplication::primaryScreen()->size();
    return {size.width(), size.height()};
  }
  if (Display *display = XOpenDisplay(nullptr)) {
    int screen = DefaultScreen(display);
    ScreenExtent size = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
    XCloseDisplay(display);
    return size;
  }
  return {1024, 768};
}

} // namespace d3d9
