// What a window manager lets the user do with a top-level window (resize, minimize, maximize,
// close) and which buttons its frame shows, as the X window managers read it from the Motif hints
// property. Qt's own hints always offer resizing, so the layer writes this property itself.
#pragma once

class QWidget;

namespace vcl {

struct WindowFrame {
  bool sizeable = true;
  // The window menu and the close button; without it the frame shows no button at all.
  bool systemMenu = true;
  bool minimize = true;
  bool maximize = true;
};

// Gives the window's native window (made here if need be) the frame's hints; the hints stay when
// the window is shown, hidden and shown again. Nothing happens off X11.
void SetWindowFrame(QWidget *window, const WindowFrame &frame);

// Asks a compositing manager to leave the window unredirected (_NET_WM_BYPASS_COMPOSITOR, as
// full-screen games ask), so that its pictures go to the screen without a copy through the
// compositor. Nothing happens off X11.
void AskUnredirected(QWidget *window);

} // namespace vcl
