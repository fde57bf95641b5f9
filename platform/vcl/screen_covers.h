// Plain black windows of a full-screen form over every monitor but the one that shows its
// picture, so that nothing of the desktop shows while it runs; monitors that come while they
// are up are covered too, and those that go are released. The form's picture stays where it is:
// a monitor it lies on (the one it was shown on, come back, or a clone of it) is never covered.
#pragma once

#include <QObject>
#include <QWidget>

#include <map>
#include <memory>

class QScreen;

namespace vcl {

class ScreenCovers {
public:
  explicit ScreenCovers(QWidget *form) : form_(form) {}
  ~ScreenCovers() { Release(); }
  ScreenCovers(const ScreenCovers &) = delete;
  ScreenCovers &operator=(const ScreenCovers &) = delete;

  // Covers every screen that the place the form's window takes now does not lie on, now and as
  // screens come, until Release.
  void CoverOthers();
  void Release();

private:
  void Cover(QScreen *screen);
  void Uncover(QScreen *screen);

  QWidget *form_;
  QRect picture_;
  std::map<QScreen *, std::unique_ptr<QWidget>> covers_;
  QMetaObject::Connection added_;
  QMetaObject::Connection removed_;
};

} // namespace vcl
