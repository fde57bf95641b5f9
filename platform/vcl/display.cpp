/*
 * Opens and holds the X display before Qt starts, and ends the program when no Qt widget
 * application could be made.
 */
#include "platform/vcl/display.h"

#include <QApplication>

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl {

DisplayProbe::DisplayProbe() {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // Another platform named in QT_QPA_PLATFORM needs no X display, so the probe is usable without
  // opening one; an unset variable goes on to open it.
  if (!platform.isEmpty() && !platform.startsWith("xcb")) {
    usable_ = true;
    return;
  }
  display_ = XOpenDisplay(nullptr);
  usable_ = display_ != nullptr;
}

DisplayProbe::~DisplayProbe() {
  if (display_)
    XCloseDisplay(display_);
}

void RequireDisplay() {
  if (qobject_cast<QApplication *>(QCoreApplication::instance()))
    return;
  const char *display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: no display could be opened (DISPLAY %s%s)\n",
               program_invocation_short_name, display ? "is " : "is not set",
               display ? display : "");
  // Flushing first matters because _Exit skips flushing stdio buffers.
  std::fflush(nullptr);
  std::_Exit(1);
}

} // namespace vcl
