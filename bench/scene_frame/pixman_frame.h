// The typical frame drawn with pixman, the compositor of X servers and cairo: the reference
// that the scene's own device is measured against.
#pragma once

#include "bench/scene_frame/typical_frame.h"

#include <pixman.h>

#include <array>
#include <cstdint>
#include <vector>

namespace bench {

class PixmanFrame {
public:
  PixmanFrame();
  ~PixmanFrame();
  PixmanFrame(const PixmanFrame &) = delete;
  PixmanFrame &operator=(const PixmanFrame &) = delete;

  void Draw();

private:
  struct PreparedQuad {
    pixman_image_t *Source; // not owned
    pixman_image_t *Mask;   // owned; null when the vertex colour is opaque white
    int X, Y, Width, Height;
  };

  std::vector<std::uint32_t> Target;
  pixman_image_t *TargetImage;
  std::array<std::vector<std::uint32_t>, static_cast<int>(Picture::Count)> Pixels;
  std::array<pixman_image_t *, static_cast<int>(Picture::Count)> Images{};
  std::vector<PreparedQuad> Quads;
};

} // namespace bench
