// Plain black windows of a full-screen form over every monitor but the one that shows its
// picture, so that nothing of the desktop shows while it runs; monitors that come while they
// are up are covered too, and those that go are released.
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

  // Covers every screen but `picture`, now and as screens come, until Release. The picture's
  // screen stays the same when another becomes the primary one.
  void CoverAllBut(QScreen *picture);
  void Release();

private:
  void Cover(QScreen *screen);
  void Uncover(QScreen *screen);

  QWidget *form_;
  QScreen *picture_ = nullptr;
  std::map<QScreen *, std::unique_ptr<QWidget>> covers_;
  QMetaObject::Connection added_;
  QMetaObject::Connection removed_;
};

} // namespace vcl
