// A frame that begins as the last one did (the same whole-target clear, then the same draws with
// the same states, textures and vertices) reaches the same pixels after those draws. The
// device keeps a copy of the target as it was after such an opening (the snapshot) and, instead
// of drawing the opening again, copies back from the snapshot only the tiles that the draws after
// it made dirty; the rest of the frame draws as usual. Anything that writes or hands out the
// target otherwise drops the snapshot, and the next frame draws whole.
//
// Where it stands: whether a frame has begun (at a whole clear), whether the frame's draws are
// held back (while they repeat the last frame's), and whether there is a snapshot. The changes,
// made by ClearWhole and DrawHeldBack alone (DrawHeldBack does nothing unless draws are held
// back; Forget is DrawHeldBack and the snapshot dropped):
//
//   when                                      held back   snapshot
//   ClearWhole, as the last frame opened      yes         kept
//   ClearWhole, otherwise                     no          dropped; the clear put off
//   DrawHeldBack, the snapshot covers the     no          kept, its dirty tiles copied back,
//     held-back draws                                     the held-back draws after it drawn
//   DrawHeldBack, otherwise                   no          dropped; the clear put off and the
//                                                         held-back draws drawn, then taken
//                                                         anew if there were any
//   Forget                                    no          dropped
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/d3d9/dirty_tiles.h"
#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

class RenderTarget;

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
  explicit RepeatedOpening(RenderTarget &target);
  // A clear of the whole target to `color`: a frame begins.
  void ClearWhole(D3DCOLOR color);
  void Draw(const RecordedDraw &draw);
  // Carries out the draws held back: before the target is shown and before a texture they read
  // is written or goes.
  void DrawHeldBack();
  // The target is written or handed out other than by ClearWhole and Draw.
  void Forget();
  // Before the target is shown: everything drawn, the target's dirty tiles holding every change.
  void BeforePresent();

private:
  // The target as it was after the opening of `draws` draws from a whole clear to `clear`. The
  // target is the snapshot but for the tiles dirty since it, which are split at the last
  // present: those dirty since the present the target's own dirty tiles are yet to take in,
  // those dirty before it they hold already.
  struct Snapshot {
    std::vector<std::uint32_t> pixels;
    D3DCOLOR clear;
    std::size_t draws;
    DirtyTiles sincePresent;
    DirtyTiles beforePresent;
    bool IsDirty(int row, int column) const {
      return sincePresent.IsDirty(row, column) || beforePresent.IsDirty(row, column);
    }
  };

  ColorBuffer Target();
  void Restore();
  void TakeSnapshot(std::size_t draws);
  void Replay(std::size_t from, std::size_t to);
  void DropSnapshot();
#ifndef NDEBUG
  bool SnapshotHoldsCleanTiles() const;
#endif

  RenderTarget &target_;
  Rasterizer rasterizer_;
  // This frame's clear (none before the first whole clear, when draws are not recorded) and
  // draws from it on, and the last frame's.
  std::optional<D3DCOLOR> frameClear_;
  std::vector<RecordedDraw> current_;
  std::size_t currentCount_ = 0;
  D3DCOLOR previousClear_ = 0;
  std::vector<RecordedDraw> previous_;
  std::size_t previousCount_ = 0;
  // While held back: how many of the frame's draws repeat the last frame's.
  bool holdingBack_ = false;
  std::size_t matched_ = 0;
  std::optional<Snapshot> snapshot_;
};

} // namespace d3d9
