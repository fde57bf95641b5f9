// A frame that begins as the last one did (the same whole-target clear, then the same draws with
// the same states, textures and vertices) reaches the same pixels after those draws. The
// device keeps a copy of the target as it was after such an opening (the base) and, instead of
// drawing the opening again, copies back from the base only the tiles that the draws after it
// changed; the rest of the frame draws as usual. Anything that writes or hands out the target
// otherwise drops the base, and the next frame draws whole.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

class PixelStore;

// One draw call as the rasterizer takes it, with what decides its pixels.
struct RecordedDraw {
  DrawState state;
  int textureSerial = 0;
  std::uint64_t textureVersion = 0;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  std::vector<ScreenVertex> vertices;
  std::vector<char> valid;
};

// Draws `draw` onto `target` (its state's own target is not used).
void Rasterize(Rasterizer &rasterizer, const RecordedDraw &draw, const ColorBuffer &target);

class RepeatedOpening {
public:
  explicit RepeatedOpening(PixelStore &target);
  // A clear of the whole target to `color`.
  void Clear(D3DCOLOR color);
  void Draw(const RecordedDraw &draw);
  // Carries out the draws held back: before the target is shown and before a texture they read
  // is written or goes.
  void Settle();
  // The target is written or handed out other than by Clear and Draw.
  void Forget();
  // Before the target is shown: everything drawn, the changed tiles flagged for the window.
  void BeforePresent();

private:
  ColorBuffer Target();
  void Resolve();
  void Restore();
  void Capture(std::size_t length);
  void Replay(std::size_t from, std::size_t to);
  void HandOverLaterTiles();

  PixelStore &target_;
  Rasterizer rasterizer_;
  // This frame's draws from its whole clear on, and the last frame's.
  std::vector<RecordedDraw> current_;
  std::size_t currentCount_ = 0;
  std::vector<RecordedDraw> previous_;
  std::size_t previousCount_ = 0;
  bool inFrame_ = false;
  D3DCOLOR frameClear_ = 0;
  D3DCOLOR previousClear_ = 0;
  // The clear and the first `matched_` draws are held back while they repeat the last frame's.
  bool matching_ = false;
  std::size_t matched_ = 0;
  // While based_, the target is the base but for the tiles flagged in laterTiles_ (changed
  // since the last present) and shownLaterTiles_ (changed before it).
  bool based_ = false;
  std::vector<std::uint32_t> base_;
  D3DCOLOR baseClear_ = 0;
  std::size_t baseLength_ = 0;
  std::vector<std::uint8_t> laterTiles_;
  std::vector<std::uint8_t> shownLaterTiles_;
};

} // namespace d3d9
