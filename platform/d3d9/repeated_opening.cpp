#include "platform/d3d9/repeated_opening.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/objects.h"

namespace d3d9 {
namespace {

// A frame's record stops growing here (only its opening is ever compared).
constexpr std::size_t kMostRecordedDraws = 4096;

bool SameVertices(const RecordedDraw &a, const RecordedDraw &b) {
  return a.vertices.size() == b.vertices.size() && a.valid == b.valid &&
         std::memcmp(a.vertices.data(), b.vertices.data(),
                     a.vertices.size() * sizeof(ScreenVertex)) == 0;
}

// The same pixels come of both; a draw that reads or writes depth never counts as the same,
// as the base keeps no depth.
bool SameDraw(const RecordedDraw &a, const RecordedDraw &b) {
  const auto usesDepth = [](const PipelineState &s) { return s.depthTest || s.depthWrite; };
  const PipelineState &s = a.state;
  const PipelineState &t = b.state;
  return !usesDepth(s) && !usesDepth(t) && s == t && a.type == b.type &&
         a.primitiveCount == b.primitiveCount && SameVertices(a, b);
}

} // namespace

void Rasterize(Rasterizer &rasterizer, const RecordedDraw &draw, const ColorBuffer &target) {
  DrawState state = draw.state;
  state.target = target;
  const std::vector<ScreenVertex> &v = draw.vertices;
  const std::vector<char> &valid = draw.valid;
  if (draw.type == D3DPT_TRIANGLESTRIP && draw.primitiveCount == 2 && valid[0] && valid[1] &&
      valid[2] && valid[3]) {
    rasterizer.DrawStripQuad(state, v[0], v[1], v[2], v[3]);
    return;
  }
  auto triangle = [&](UINT a, UINT b, UINT c, bool flip, UINT flat) {
    if (valid[a] && valid[b] && valid[c])
      rasterizer.DrawTriangle(state, v[a], v[b], v[c], flip, v[flat].diffuse);
  };
  for (UINT i = 0; i < draw.primitiveCount; ++i) {
    if (draw.type == D3DPT_TRIANGLELIST)
      triangle(3 * i, 3 * i + 1, 3 * i + 2, false, 3 * i);
    else if (draw.type == D3DPT_TRIANGLESTRIP)
      triangle(i, i + 1, i + 2, i % 2 == 1, i);
    else
      triangle(0, i + 1, i + 2, false, i + 1);
  }
}

RepeatedOpening::RepeatedOpening(PixelStore &target) : target_(target) {}

void RepeatedOpening::Clear(D3DCOLOR color) {
  Settle();
  if (reuse_ != Reuse::kNoFrame) {
    std::swap(previous_, current_);
    previousCount_ = currentCount_;
    previousClear_ = frameClear_;
  }
  currentCount_ = 0;
  frameClear_ = color;
  if (Settings().reuseRepeatedOpening && previousCount_ > 0 && previousClear_ == color) {
    reuse_ = OnSnapshot() ? Reuse::kHoldingOnSnapshot : Reuse::kHolding;
    matched_ = 0;
    return;
  }
  DropSnapshot();
  reuse_ = Reuse::kDrawing;
  target_.ClearLater(color);
}

void RepeatedOpening::Draw(const RecordedDraw &draw) {
  const bool repeats = HoldingBack() && matched_ < previousCount_ &&
                       matched_ < kMostRecordedDraws && SameDraw(draw, previous_[matched_]);
  if (reuse_ != Reuse::kNoFrame && currentCount_ < kMostRecordedDraws) {
    if (currentCount_ == current_.size())
      current_.push_back(draw);
    else
      current_[currentCount_] = draw;
    ++currentCount_;
  }
  if (repeats) {
    ++matched_;
    return;
  }
  Settle();
  Rasterize(rasterizer_, draw, Target());
}

void RepeatedOpening::Settle() {
  if (HoldingBack())
    Resolve();
}

void RepeatedOpening::Forget() {
  Settle();
  DropSnapshot();
}

void RepeatedOpening::BeforePresent() {
  Settle();
  if (OnSnapshot()) {
    target_.FlagTiles(damage_.SincePresent());
    damage_.Presented();
  }
  assert(target_.UnflaggedTilesHoldShownPicture());
}

// Onto the snapshot, draws flag the tiles they change in the damage since the present, which
// the target's own flags take in at the present; otherwise the target's flags directly.
ColorBuffer RepeatedOpening::Target() {
  ColorBuffer target = target_.Target();
  if (OnSnapshot())
    target.changedTiles = damage_.SincePresent();
  return target;
}

// The held-back opening ends after `matched_` repeated draws: from the snapshot when it covers
// them, else drawn whole and kept as the snapshot.
void RepeatedOpening::Resolve() {
  if (reuse_ == Reuse::kHoldingOnSnapshot && baseClear_ == frameClear_ && matched_ >= baseLength_) {
    reuse_ = Reuse::kOnSnapshot;
    Restore();
    Replay(baseLength_, matched_);
    return;
  }
  DropSnapshot();
  reuse_ = Reuse::kDrawing;
  target_.ClearLater(frameClear_);
  Replay(0, matched_);
  if (matched_ > 0)
    Capture(matched_);
}

// Copies back from the snapshot the tiles dirty since it, a run of neighbouring tiles per row
// of tiles in one piece per pixel row.
void RepeatedOpening::Restore() {
  assert(SnapshotHoldsCleanTiles());
  std::uint32_t *pixels = reinterpret_cast<std::uint32_t *>(target_.bits());
  const int pitch = target_.pitch() / 4;
  const int columns = target_.tileColumns();
  const int rows = int(damage_.size() / columns);
  const int width = int(target_.width());
  const int height = int(target_.height());
  constexpr int kTile = win32::ChangedTiles::kSize;
  const auto dirty = [&](int row, int column) {
    return damage_.SinceBase(std::size_t(row) * columns + column);
  };
  win32::ForEachTileRun(columns, rows, dirty, [&](int row, int first, int end) {
    const int x0 = first * kTile;
    const int x1 = std::min(width, end * kTile);
    for (int y = row * kTile; y < std::min(height, (row + 1) * kTile); ++y) {
      const std::size_t at = std::size_t(y) * pitch;
      std::copy(base_.begin() + at + x0, base_.begin() + at + x1, pixels + at + x0);
    }
  });
  damage_.Restored();
  HandOverDamage();
}

void RepeatedOpening::Capture(std::size_t length) {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(target_.bits());
  base_.assign(pixels, pixels + target_.byteSize() / 4);
  baseClear_ = frameClear_;
  baseLength_ = length;
  reuse_ = Reuse::kOnSnapshot;
  damage_.Reset(target_.tileCount());
}

void RepeatedOpening::Replay(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    Rasterize(rasterizer_, current_[i], Target());
}

void RepeatedOpening::DropSnapshot() {
  if (!OnSnapshot())
    return;
  HandOverDamage();
  reuse_ = reuse_ == Reuse::kHoldingOnSnapshot ? Reuse::kHolding : Reuse::kDrawing;
}

// The tiles dirty since the snapshot and the present are changed since the picture last shown;
// from here on the damage counts from the snapshot again.
void RepeatedOpening::HandOverDamage() {
  target_.FlagTiles(damage_.SincePresent());
  damage_.Clear();
}

#ifndef NDEBUG
// Whether every tile not dirty since the snapshot holds what the snapshot holds (a check of
// debug builds).
bool RepeatedOpening::SnapshotHoldsCleanTiles() {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(target_.bits());
  const int pitch = target_.pitch() / 4;
  const int columns = target_.tileColumns();
  constexpr int kTile = win32::ChangedTiles::kSize;
  for (int y = 0; y < int(target_.height()); ++y)
    for (int x = 0; x < int(target_.width()); ++x) {
      const std::size_t at = std::size_t(y) * pitch + x;
      if (!damage_.SinceBase(std::size_t(y / kTile) * columns + x / kTile) &&
          pixels[at] != base_[at])
        return false;
    }
  return true;
}
#endif

} // namespace d3d9
