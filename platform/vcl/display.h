// The X display the application's windows need. Qt's X platform aborts the process when it
// cannot open the display, so the application tries it first and, without one, makes no Qt
// application: a run that opens no window still works, and the first window stops the program.
#pragma once

// Xlib's Display, declared here so that its macros stay out of the VCL names.
struct _XDisplay;

namespace vcl {

// Opens the display Qt will use and holds it while alive, so that Qt connects while a client is
// still there (an X server whose last client leaves resets and refuses connections meanwhile).
class DisplayProbe {
public:
  DisplayProbe();
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe &) = delete;
  DisplayProbe &operator=(const DisplayProbe &) = delete;

  // True when Qt will need no X display (QT_QPA_PLATFORM names another platform) or can open it.
  bool Usable() const { return usable_; }

private:
  _XDisplay *display_ = nullptr;
  bool usable_ = false;
};

// Returns when the application can make windows; otherwise says on standard error that no
// display could be opened and ends the program with code 1.
void RequireDisplay();

} // namespace vcl
