#include "platform/vcl/screen_covers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace vcl {

void ScreenCovers::CoverOthers() {
  Release();
  picture_ = form_->geometry();
  added_ = QObject::connect(qGuiApp, &QGuiApplication::screenAdded, form_,
                            [this](QScreen *screen) { Cover(screen); });
  removed_ = QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, form_,
                              [this](QScreen *screen) { Uncover(screen); });
  for (QScreen *screen : QGuiApplication::screens())
    Cover(screen);
}

void ScreenCovers::Release() {
  QObject::disconnect(added_);
  QObject::disconnect(removed_);
  covers_.clear();
}

// A window of the form (its transient), so that a window manager keeps it with the form; it
// never takes the focus from it. Full screen on its monitor as the form is on its own, also
// without a window manager.
void ScreenCovers::Cover(QScreen *screen) {
  if (screen->geometry().intersects(picture_) || covers_.count(screen))
    return;
  auto cover = std::make_unique<QWidget>(form_, Qt::Window | Qt::FramelessWindowHint |
                                                    Qt::WindowDoesNotAcceptFocus);
  cover->setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette black = cover->palette();
  black.setColor(QPalette::Window, Qt::black);
  cover->setPalette(black);
  cover->setAutoFillBackground(true);
  cover->setGeometry(screen->geometry());
  cover->winId();
  cover->windowHandle()->setScreen(screen);
  // Shown without showFullScreen, which would also activate it.
  cover->setWindowState(Qt::WindowFullScreen);
  cover->show();
  covers_[screen] = std::move(cover);
}

void ScreenCovers::Uncover(QScreen *screen) { covers_.erase(screen); }

} // namespace vcl
