#include "platform/d3d9/repeated_opening.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/render_target.h"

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
// as the snapshot keeps no depth.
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

RepeatedOpening::RepeatedOpening(RenderTarget &target) : target_(target) {}

void RepeatedOpening::ClearWhole(D3DCOLOR color) {
  DrawHeldBack();
  if (frameClear_) {
    std::swap(previous_, current_);
    previousCount_ = currentCount_;
    previousClear_ = *frameClear_;
  }
  currentCount_ = 0;
  frameClear_ = color;
  holdingBack_ = Settings().reuseRepeatedOpening && previousCount_ > 0 && previousClear_ == color;
  matched_ = 0;
  if (holdingBack_)
    return;
  DropSnapshot();
  target_.ClearLater(color);
}

void RepeatedOpening::Draw(const RecordedDraw &draw) {
  const bool repeats = holdingBack_ && matched_ < previousCount_ && matched_ < kMostRecordedDraws &&
                       SameDraw(draw, previous_[matched_]);
  if (frameClear_ && currentCount_ < kMostRecordedDraws) {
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
  DrawHeldBack();
  Rasterize(rasterizer_, draw, Target());
}

// The held-back opening ends after `matched_` repeated draws: from the snapshot when it covers
// them, else drawn whole and kept as the snapshot.
void RepeatedOpening::DrawHeldBack() {
  if (!holdingBack_)
    return;
  holdingBack_ = false;
  if (snapshot_ && snapshot_->clear == *frameClear_ && matched_ >= snapshot_->draws) {
    Restore();
    Replay(snapshot_->draws, matched_);
    return;
  }
  DropSnapshot();
  target_.ClearLater(*frameClear_);
  Replay(0, matched_);
  if (matched_ > 0)
    TakeSnapshot(matched_);
}

void RepeatedOpening::Forget() {
  DrawHeldBack();
  DropSnapshot();
}

void RepeatedOpening::BeforePresent() {
  DrawHeldBack();
  if (snapshot_) {
    target_.dirty().Add(snapshot_->sincePresent);
    snapshot_->beforePresent.TakeFrom(snapshot_->sincePresent);
  }
  assert(target_.CleanTilesHoldShownPicture());
}

// Onto the snapshot, draws mark the tiles they change in those dirty since the present, which
// the target's own take in at the present; otherwise the target's own directly.
ColorBuffer RepeatedOpening::Target() {
  ColorBuffer target = target_.Buffer();
  if (snapshot_)
    target.dirty = &snapshot_->sincePresent;
  return target;
}

// Copies back from the snapshot the tiles dirty since it, a run of neighbouring tiles per row
// of tiles in one piece per pixel row. To the window they are all dirty since the present, and
// from the snapshot none is dirty any more.
void RepeatedOpening::Restore() {
  assert(SnapshotHoldsCleanTiles());
  std::uint32_t *pixels = target_.pixels();
  const int pitch = target_.pitch() / 4;
  const int width = int(target_.width());
  const int height = int(target_.height());
  constexpr int kTile = DirtyTiles::kSize;
  Snapshot &snapshot = *snapshot_;
  const auto dirty = [&](int row, int column) { return snapshot.IsDirty(row, column); };
  const auto copyBack = [&](int row, int first, int end) {
    const int x0 = first * kTile;
    const int x1 = std::min(width, end * kTile);
    for (int y = row * kTile; y < std::min(height, (row + 1) * kTile); ++y) {
      const std::size_t at = std::size_t(y) * pitch;
      std::copy(snapshot.pixels.begin() + at + x0, snapshot.pixels.begin() + at + x1,
                pixels + at + x0);
    }
  };
  win32::ForEachTileRun(snapshot.sincePresent.columns(), snapshot.sincePresent.rows(), dirty,
                        copyBack);
  DirtyTiles &dirtyTiles = target_.dirty();
  dirtyTiles.TakeFrom(snapshot.sincePresent);
  dirtyTiles.TakeFrom(snapshot.beforePresent);
}

void RepeatedOpening::TakeSnapshot(std::size_t draws) {
  const std::uint32_t *pixels = target_.pixels();
  const int width = int(target_.width());
  const int height = int(target_.height());
  snapshot_ = Snapshot{std::vector<std::uint32_t>(pixels, pixels + target_.pixelCount()),
                       *frameClear_, draws, DirtyTiles(width, height), DirtyTiles(width, height)};
}

void RepeatedOpening::Replay(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    Rasterize(rasterizer_, current_[i], Target());
}

// The tiles dirty since the snapshot and the present are dirty since the picture last shown.
void RepeatedOpening::DropSnapshot() {
  if (!snapshot_)
    return;
  target_.dirty().Add(snapshot_->sincePresent);
  snapshot_.reset();
}

#ifndef NDEBUG
// Whether every tile not dirty since the snapshot holds what the snapshot holds (a check of
// debug builds).
bool RepeatedOpening::SnapshotHoldsCleanTiles() const {
  const std::uint32_t *pixels = target_.pixels();
  const int pitch = target_.pitch() / 4;
  constexpr int kTile = DirtyTiles::kSize;
  for (int y = 0; y < int(target_.height()); ++y)
    for (int x = 0; x < int(target_.width()); ++x) {
      const std::size_t at = std::size_t(y) * pitch + x;
      if (!snapshot_->IsDirty(y / kTile, x / kTile) && pixels[at] != snapshot_->pixels[at])
        return false;
    }
  return true;
}
#endif

} // namespace d3d9
