#include "platform/win32/user32_menu.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <map>
#include <memory>

namespace {

// The system menu of one window: while Close is greyed, the window's close requests are refused.
class SystemMenu : public QObject {
public:
  explicit SystemMenu(QWindow *window) : window_(window) {}

  bool CloseGrayed() const { return closeGrayed_; }
  void SetCloseGrayed(bool grayed) { closeGrayed_ = grayed; }

  void Draw() {
    if (!window_)
      return;
    if (closeGrayed_ && !frameFlagsSaved_) {
      frameFlags_ = window_->flags();
      frameFlagsSaved_ = true;
      window_->setFlags(
          (frameFlags_ | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint) &
          ~Qt::WindowCloseButtonHint);
    } else if (!closeGrayed_ && frameFlagsSaved_) {
      window_->setFlags(frameFlags_);
      frameFlagsSaved_ = false;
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
  bool frameFlagsSaved_ = false;
  Qt::WindowFlags frameFlags_;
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
