#include "platform/win32/user32_menu.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <xcb/xcb.h>

namespace {

// The frame a window manager gives a window is the Motif hints property (flags, functions,
// decorations, input mode, status); the close button is its close function. Only that bit
// changes here, so the frame keeps whatever else its window asked for.
constexpr std::uint32_t kMotifFunctions = 1;
constexpr std::uint32_t kMotifCloseFunction = 32;

class MotifHints {
public:
  explicit MotifHints(QWindow *window)
      : connection_(Connection()), window_(static_cast<xcb_window_t>(window->winId())) {
    const char name[] = "_MOTIF_WM_HINTS";
    if (!connection_)
      return;
    if (xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr)) {
      atom_ = atom->atom;
      std::free(atom);
    }
  }

  bool Offers(std::uint32_t function) {
    const std::array<std::uint32_t, 5> hints = Read();
    return !(hints[0] & kMotifFunctions) || (hints[1] & function);
  }

  void SetFunction(std::uint32_t function, bool offered) {
    if (!atom_)
      return;
    std::array<std::uint32_t, 5> hints = Read();
    if (!(hints[0] & kMotifFunctions))
      return;
    hints[1] = offered ? hints[1] | function : hints[1] & ~function;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom_, atom_, 32, hints.size(),
                        hints.data());
    xcb_flush(connection_);
  }

private:
  static xcb_connection_t *Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
  }

  // The window's hints; none (every function offered) when it has none.
  std::array<std::uint32_t, 5> Read() {
    std::array<std::uint32_t, 5> hints{};
    if (!atom_)
      return hints;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window_, atom_, atom_, 0, hints.size()),
        nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4 * 5)
      std::memcpy(hints.data(), xcb_get_property_value(reply), sizeof hints);
    std::free(reply);
    return hints;
  }

  xcb_connection_t *connection_;
  xcb_window_t window_;
  xcb_atom_t atom_ = 0;
};

// The system menu of one window: while Close is greyed, the window's close requests are refused.
class SystemMenu : public QObject {
public:
  explicit SystemMenu(QWindow *window) : window_(window) {}

  bool CloseGrayed() const { return closeGrayed_; }
  void SetCloseGrayed(bool grayed) { closeGrayed_ = grayed; }

  void Draw() {
    if (!window_)
      return;
    MotifHints hints(window_);
    if (closeGrayed_ && !closeTaken_) {
      closeTaken_ = hints.Offers(kMotifCloseFunction);
      hints.SetFunction(kMotifCloseFunction, false);
    } else if (!closeGrayed_ && closeTaken_) {
      hints.SetFunction(kMotifCloseFunction, true);
      closeTaken_ = false;
    }
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && event->type() == QEvent::Close && closeGrayed_) {
      event->ignore();
      return true;
    }
    return false;
  }

private:
  QPointer<QWindow> window_;
  bool closeGrayed_ = false;
  // Whether the close button was offered and taken away while Close is greyed.
  bool closeTaken_ = false;
};

std::map<HWND, std::unique_ptr<SystemMenu>> &Menus() {
  static std::map<HWND, std::unique_ptr<SystemMenu>> menus;
  return menus;
}

QWindow *WindowOf(HWND handle) {
  if (handle == 0 || !qGuiApp)
    return nullptr;
  for (QWindow *window : QGuiApplication::allWindows())
    if (window->handle() && static_cast<HWND>(window->winId()) == handle)
      return window;
  return nullptr;
}

} // namespace

HMENU GetSystemMenu(HWND window, BOOL) {
  auto &menus = Menus();
  auto found = menus.find(window);
  if (found == menus.end()) {
    QWindow *qtWindow = WindowOf(window);
    if (!qtWindow)
      return nullptr;
    auto menu = std::make_unique<SystemMenu>(qtWindow);
    qtWindow->installEventFilter(menu.get());
    // The menu goes with its window; a later window may get the same id.
    QObject::connect(qtWindow, &QObject::destroyed, [window] { Menus().erase(window); });
    found = menus.emplace(window, std::move(menu)).first;
  }
  return reinterpret_cast<HMENU>(found->second.get());
}

BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) {
  if (!menu || idEnableItem != SC_CLOSE)
    return -1;
  auto *systemMenu = reinterpret_cast<SystemMenu *>(menu);
  BOOL previous = systemMenu->CloseGrayed() ? MF_GRAYED : MF_ENABLED;
  systemMenu->SetCloseGrayed((enable & (MF_GRAYED | MF_DISABLED)) != 0);
  return previous;
}

BOOL DrawMenuBar(HWND window) {
  auto found = Menus().find(window);
  if (found == Menus().end())
    return WindowOf(window) ? TRUE : FALSE;
  found->second->Draw();
  return TRUE;
}
