/*
 * Takes and gives back a window's keyboard and pointer through a replaceable grabber held in one
 * function-local static. Take resets the attempt count and calls Attempt, which uses the
 * single-shot timer to wait until the window has a handle and is exposed, then asks the grabber
 * and retries every 50 ms. Give stops the timer and releases only a grab that is held, and the
 * destructor calls it.
 */
#include "platform/vcl/input_grab.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vcl {
namespace {

// About a second of attempts.
constexpr int kAttempts = 20;
constexpr int kAttemptGapMs = 50;

bool TakeWithQt(QWindow *window) {
  if (QGuiApplication::platformName() != "xcb")
    return true;
  if (!window->setKeyboardGrabEnabled(true))
    return false;
  if (window->setMouseGrabEnabled(true))
    return true;
  // Releases the keyboard so that a failed take leaves neither grab held.
  window->setKeyboardGrabEnabled(false);
  return false;
}

void GiveWithQt(QWindow *window) {
  if (QGuiApplication::platformName() != "xcb")
    return;
  window->setMouseGrabEnabled(false);
  window->setKeyboardGrabEnabled(false);
}

InputGrabber &Grabber() {
  static InputGrabber grabber{TakeWithQt, GiveWithQt};
  return grabber;
}

} // namespace

void SetInputGrabber(InputGrabber grabber) {
  if (!grabber.take || !grabber.give)
    grabber = {TakeWithQt, GiveWithQt};
  Grabber() = std::move(grabber);
}

InputGrab::InputGrab(QWidget *window, std::function<void()> refused)
    : window_(window), refused_(std::move(refused)) {
  retry_.setSingleShot(true);
  retry_.setInterval(kAttemptGapMs);
  QObject::connect(&retry_, &QTimer::timeout, [this] { Attempt(); });
}

InputGrab::~InputGrab() { Give(); }

void InputGrab::Take() {
  if (held_)
    return;
  attemptsLeft_ = kAttempts;
  Attempt();
}

void InputGrab::Give() {
  retry_.stop();
  if (held_)
    Grabber().give(window_->windowHandle());
  held_ = false;
}

// X refuses a grab for a window that is not yet viewable, so attempts count only once it shows.
void InputGrab::Attempt() {
  QWindow *window = window_->windowHandle();
  if (!window || !window->isExposed()) {
    retry_.start();
    return;
  }
  held_ = Grabber().take(window);
  if (held_)
    return;
  // With 20 attempts, the twentieth failure brings the count to zero and calls refused instead of
  // restarting the timer.
  if (--attemptsLeft_ > 0)
    retry_.start();
  else
    refused_();
}

} // namespace vcl
