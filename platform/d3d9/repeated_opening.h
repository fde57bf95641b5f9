// A frame that begins as the last one did (the same whole-target clear, then the same draws with
// the same states, textures and vertices) reaches the same pixels after those draws. The
// device keeps a copy of the target as it was after such an opening (the base) and, instead of
// drawing the opening again, copies back from the base only the tiles that the draws after it
// changed; the rest of the frame draws as usual. Anything that writes or hands out the target
// otherwise drops the base, and the next frame draws whole.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/damage.h"
#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

class PixelStore;

// One draw call as the rasterizer takes it, with what decides its pixels.
struct RecordedDraw {
  DrawState state;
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
  // Where the reuse stands. A frame begins at a whole clear; while its clear and draws repeat
  // the last frame's they are held back. The snapshot (the base) is the target as it was after
  // such an opening; while there is one, the target is the snapshot but for the tiles that
  // damage_ holds dirty since it.
  enum class Reuse {
    kNoFrame,           // no whole clear yet: draws are not recorded
    kDrawing,           // the frame is drawn as it comes, with no snapshot
    kHolding,           // the opening is held back, with no snapshot
    kHoldingOnSnapshot, // the opening is held back, with a snapshot that may cover it
    kOnSnapshot,        // the frame is drawn as it comes onto the snapshot
  };
  bool HoldingBack() const {
    return reuse_ == Reuse::kHolding || reuse_ == Reuse::kHoldingOnSnapshot;
  }
  bool OnSnapshot() const {
    return reuse_ == Reuse::kOnSnapshot || reuse_ == Reuse::kHoldingOnSnapshot;
  }
  ColorBuffer Target();
  void Resolve();
  void Restore();
  void Capture(std::size_t length);
  void Replay(std::size_t from, std::size_t to);
  void DropSnapshot();
  void HandOverDamage();
#ifndef NDEBUG
  bool SnapshotHoldsCleanTiles();
#endif

  PixelStore &target_;
  Rasterizer rasterizer_;
  Reuse reuse_ = Reuse::kNoFrame;
  // This frame's draws from its whole clear on, and the last frame's.
  std::vector<RecordedDraw> current_;
  std::size_t currentCount_ = 0;
  std::vector<RecordedDraw> previous_;
  std::size_t previousCount_ = 0;
  D3DCOLOR frameClear_ = 0;
  D3DCOLOR previousClear_ = 0;
  // While held back: how many of the frame's draws repeat the last frame's.
  std::size_t matched_ = 0;
  // The snapshot, the clear and the number of draws it was taken after, and what changed since.
  std::vector<std::uint32_t> base_;
  D3DCOLOR baseClear_ = 0;
  std::size_t baseLength_ = 0;
  Damage damage_;
};

} // namespace d3d9
