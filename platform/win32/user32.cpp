#include "platform/win32/user32.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>

#include <map>
#include <memory>

namespace {

// The layer's own connection to the X server, for foreign windows that Qt does not reach.
class XConnection {
public:
  static XConnection &Get() {
    static XConnection connection;
    return connection;
  }

  Display *display() const { return display_; }

  // Runs `request` with X errors caught instead of ending the process; returns false when the
  // server reported an error for it.
  template <class Request> bool Trapped(Request request) {
    if (!display_)
      return false;
    XSync(display_, False);
    failed_ = false;
    XErrorHandler previous = XSetErrorHandler(&XConnection::RecordError);
    request(display_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    ScheduleDrain();
    return !failed_;
  }

  void Watch(Window window, std::function<void()> destroyed) {
    watchers_[window] = std::move(destroyed);
    EnsureNotifier();
  }

  // Events may already sit in Xlib's queue after a round trip, where the socket notifier never
  // sees them; they are read on the next turn of the event loop.
  void ScheduleDrain() {
    if (!watchers_.empty())
      QTimer::singleShot(0, [] { XConnection::Get().Drain(); });
  }

private:
  XConnection() : display_(XOpenDisplay(nullptr)) {}
  ~XConnection() {
    if (display_)
      XCloseDisplay(display_);
  }

  static int RecordError(Display *, XErrorEvent *) {
    Get().failed_ = true;
    return 0;
  }

  void EnsureNotifier() {
    if (notifier_ || !QCoreApplication::instance())
      return;
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  }

  void Drain() {
    while (display_ && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == DestroyNotify)
        Destroyed(event.xdestroywindow.window);
    }
  }

  void Destroyed(Window window) {
    auto found = watchers_.find(window);
    if (found == watchers_.end())
      return;
    std::function<void()> destroyed = std::move(found->second);
    watchers_.erase(found);
    destroyed();
  }

  Display *display_;
  bool failed_ = false;
  std::map<Window, std::function<void()>> watchers_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// X11 ids are 29-bit numbers; anything else (a negative handle read as unsigned) names nothing.
bool CanBeWindow(HWND window) { return window != 0 && window <= 0x1FFFFFFFu; }

bool Attributes(HWND window, XWindowAttributes &attributes) {
  return CanBeWindow(window) && XConnection::Get().Trapped([&](Display *display) {
    XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
  });
}

int cursorCount = 0;

std::function<void(bool)> &CursorListener() {
  static std::function<void(bool)> listener;
  return listener;
}

} // namespace

BOOL ShowWindow(HWND window, int command) {
  XWindowAttributes attributes{};
  if (!Attributes(window, attributes))
    return FALSE;
  BOOL wasVisible = attributes.map_state != IsUnmapped;
  XConnection::Get().Trapped([&](Display *display) {
    if (command == SW_HIDE)
      XUnmapWindow(display, static_cast<Window>(window));
    else
      XMapWindow(display, static_cast<Window>(window));
  });
  return wasVisible;
}

BOOL GetWindowRect(HWND window, RECT *rect) {
  *rect = RECT{};
  XWindowAttributes attributes{};
  if (!Attributes(window, attributes))
    return FALSE;
  int x = 0;
  int y = 0;
  bool translated = XConnection::Get().Trapped([&](Display *display) {
    Window child = 0;
    XTranslateCoordinates(display, static_cast<Window>(window), attributes.root, 0, 0, &x, &y,
                          &child);
  });
  if (!translated)
    return FALSE;
  *rect = RECT{x, y, x + attributes.width, y + attributes.height};
  return TRUE;
}

BOOL IsWindow(HWND window) {
  XWindowAttributes attributes{};
  return Attributes(window, attributes) ? TRUE : FALSE;
}

int ShowCursor(BOOL show) {
  bool wasHidden = win32::CursorHidden();
  cursorCount += show ? 1 : -1;
  if (wasHidden != win32::CursorHidden() && CursorListener())
    CursorListener()(win32::CursorHidden());
  return cursorCount;
}

namespace win32 {

bool WatchWindowDestruction(HWND window, std::function<void()> destroyed) {
  XConnection &connection = XConnection::Get();
  if (!connection.display())
    return false;
  bool selected = CanBeWindow(window) && connection.Trapped([&](Display *display) {
    XSelectInput(display, static_cast<Window>(window), StructureNotifyMask);
  });
  // Once the selection is in place the server reports the destruction; a window that is already
  // gone cannot be selected on.
  if (selected)
    connection.Watch(static_cast<Window>(window), std::move(destroyed));
  else
    QTimer::singleShot(0, std::move(destroyed));
  return true;
}

bool CursorHidden() { return cursorCount < 0; }

void SetCursorListener(std::function<void(bool hidden)> listener) {
  CursorListener() = std::move(listener);
}

} // namespace win32
