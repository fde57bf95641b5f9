// The keyboard and pointer held by a full-screen window while it shows, as an X desktop's screen
// savers hold them: every key and every motion, on any monitor, is the window's, and the window
// manager's own keys switch nothing.
#pragma once

#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

namespace vcl {

// How a window takes the keyboard and the pointer (both or neither) and gives them back. By
// default Qt's grabs on X; elsewhere there is nothing to take them from, and taking succeeds.
struct InputGrabber {
  std::function<bool(QWindow *)> take;
  std::function<void(QWindow *)> give;
};

// The grabber windows use from now on (a test's); an empty one puts back the default.
void SetInputGrabber(InputGrabber grabber);

class InputGrab {
public:
  // `refused` is called when the grab could not be taken within about a second.
  InputGrab(QWidget *window, std::function<void()> refused);
  ~InputGrab();
  InputGrab(const InputGrab &) = delete;
  InputGrab &operator=(const InputGrab &) = delete;

  // Takes the keyboard and pointer, once the window is on the screen: while another client holds
  // them (an open menu) it tries again for about a second, then gives up.
  void Take();
  // Gives them back (or stops trying).
  void Give();
  bool Held() const { return held_; }

private:
  void Attempt();

  QWidget *window_;
  std::function<void()> refused_;
  QTimer retry_;
  int attemptsLeft_ = 0;
  bool held_ = false;
};

} // namespace vcl
