// The size of the screen the adapter drives.
#pragma once

namespace d3d9 {

struct ScreenExtent {
  int width;
  int height;
};

// Qt's primary screen while a Qt application runs, else the X display's default screen, else
// 1024 x 768 when there is no display at all.
ScreenExtent ScreenSize();

} // namespace d3d9
