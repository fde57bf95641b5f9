#include "platform/vcl/window_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace vcl {
namespace {

// The Motif hints property: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintFunctions = 1;
constexpr std::uint32_t kHintDecorations = 2;

constexpr std::uint32_t kFunctionResize = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kFunctionMinimize = 8;
constexpr std::uint32_t kFunctionMaximize = 16;
constexpr std::uint32_t kFunctionClose = 32;

constexpr std::uint32_t kDecorationBorder = 2;
constexpr std::uint32_t kDecorationResizeHandles = 4;
constexpr std::uint32_t kDecorationTitle = 8;
constexpr std::uint32_t kDecorationMenu = 16;
constexpr std::uint32_t kDecorationMinimize = 32;
constexpr std::uint32_t kDecorationMaximize = 64;

std::array<std::uint32_t, 5> MotifHints(const WindowFrame &frame) {
  std::uint32_t functions = kFunctionMove;
  std::uint32_t decorations = kDecorationBorder | kDecorationTitle;
  if (frame.sizeable) {
    functions |= kFunctionResize;
    decorations |= kDecorationResizeHandles;
  }
  // As on the platform, the caption's buttons come with the system menu.
  if (frame.systemMenu) {
    functions |= kFunctionClose;
    decorations |= kDecorationMenu;
    if (frame.minimize) {
      functions |= kFunctionMinimize;
      decorations |= kDecorationMinimize;
    }
    if (frame.maximize) {
      functions |= kFunctionMaximize;
      decorations |= kDecorationMaximize;
    }
  }
  return {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
}

// Writes a property of 32-bit items on the window's native window through Qt's own connection,
// so that it comes before the window is mapped. Nothing happens off X11.
void ChangeProperty(QWidget *window, const char *name, xcb_atom_t type, const std::uint32_t *items,
                    std::uint32_t count) {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return;
  xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (!atom)
    return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      atom->atom, type ? type : atom->atom, 32, count, items);
  std::free(atom);
  xcb_flush(connection);
}

} // namespace

void SetWindowFrame(QWidget *window, const WindowFrame &frame) {
  const std::array<std::uint32_t, 5> hints = MotifHints(frame);
  // The Motif hints are of their own type.
  ChangeProperty(window, "_MOTIF_WM_HINTS", 0, hints.data(), hints.size());
}

void AskUnredirected(QWidget *window) {
  const std::uint32_t bypass = 1;
  ChangeProperty(window, "_NET_WM_BYPASS_COMPOSITOR", XCB_ATOM_CARDINAL, &bypass, 1);
}

} // namespace vcl
