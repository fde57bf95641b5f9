#include "platform/d3d9/repeated_opening.h"

#include <algorithm>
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
  const DrawState &s = a.state;
  const DrawState &t = b.state;
  if (s.depthTest || s.depthWrite || t.depthTest || t.depthWrite)
    return false;
  const bool sameTexture =
      s.hasTexture == t.hasTexture && (!s.hasTexture || (a.textureSerial == b.textureSerial &&
                                                         a.textureVersion == b.textureVersion));
  return sameTexture && a.type == b.type && a.primitiveCount == b.primitiveCount &&
         std::memcmp(&s.clip, &t.clip, sizeof s.clip) == 0 && s.magLinear == t.magLinear &&
         s.minLinear == t.minLinear && s.colorOp == t.colorOp && s.colorArg1 == t.colorArg1 &&
         s.colorArg2 == t.colorArg2 && s.alphaOp == t.alphaOp && s.alphaArg1 == t.alphaArg1 &&
         s.alphaArg2 == t.alphaArg2 && s.textureFactor == t.textureFactor &&
         s.alphaTest == t.alphaTest && s.alphaFunc == t.alphaFunc && s.alphaRef == t.alphaRef &&
         s.blend == t.blend && s.srcBlend == t.srcBlend && s.destBlend == t.destBlend &&
         s.blendOp == t.blendOp && s.cullMode == t.cullMode && s.flatShading == t.flatShading &&
         SameVertices(a, b);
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
  if (inFrame_) {
    std::swap(previous_, current_);
    previousCount_ = currentCount_;
    previousClear_ = frameClear_;
  }
  currentCount_ = 0;
  inFrame_ = true;
  frameClear_ = color;
  if (Settings().reuseRepeatedOpening && previousCount_ > 0 && previousClear_ == color) {
    matching_ = true;
    matched_ = 0;
    return;
  }
  HandOverLaterTiles();
  based_ = false;
  target_.ClearLater(color);
}

void RepeatedOpening::Draw(const RecordedDraw &draw) {
  const bool repeats = matching_ && matched_ < previousCount_ && matched_ < kMostRecordedDraws &&
                       SameDraw(draw, previous_[matched_]);
  if (inFrame_ && currentCount_ < kMostRecordedDraws) {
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
  if (matching_)
    Resolve();
}

void RepeatedOpening::Forget() {
  Settle();
  HandOverLaterTiles();
  based_ = false;
}

void RepeatedOpening::BeforePresent() {
  Settle();
  if (!based_)
    return;
  target_.FlagTiles(laterTiles_.data());
  for (std::size_t i = 0; i < laterTiles_.size(); ++i)
    shownLaterTiles_[i] |= std::exchange(laterTiles_[i], 0);
}

ColorBuffer RepeatedOpening::Target() {
  ColorBuffer target = target_.Target();
  if (based_)
    target.changedTiles = laterTiles_.data();
  return target;
}

// The held-back opening ends after `matched_` repeated draws: from the base when it covers
// them, else drawn whole and kept as the base.
void RepeatedOpening::Resolve() {
  matching_ = false;
  if (based_ && baseClear_ == frameClear_ && matched_ >= baseLength_) {
    Restore();
    Replay(baseLength_, matched_);
    return;
  }
  HandOverLaterTiles();
  based_ = false;
  target_.ClearLater(frameClear_);
  Replay(0, matched_);
  if (matched_ > 0)
    Capture(matched_);
}

// Copies back from the base the tiles changed since it, a run of neighbouring tiles per row
// of tiles in one piece per pixel row.
void RepeatedOpening::Restore() {
  std::uint32_t *pixels = reinterpret_cast<std::uint32_t *>(target_.bits());
  const int pitch = target_.pitch() / 4;
  const int columns = target_.tileColumns();
  const int width = int(target_.width());
  const int height = int(target_.height());
  const auto changed = [this](std::size_t tile) {
    return laterTiles_[tile] || shownLaterTiles_[tile];
  };
  for (std::size_t rowStart = 0; rowStart < laterTiles_.size(); rowStart += columns) {
    for (int column = 0; column < columns;) {
      if (!changed(rowStart + column)) {
        ++column;
        continue;
      }
      const int first = column;
      for (; column < columns && changed(rowStart + column); ++column)
        laterTiles_[rowStart + column] = 1;
      const int x0 = first * kChangeTile;
      const int x1 = std::min(width, column * kChangeTile);
      const int y0 = int(rowStart / columns) * kChangeTile;
      const int y1 = std::min(height, y0 + kChangeTile);
      for (int y = y0; y < y1; ++y) {
        const std::size_t row = std::size_t(y) * pitch;
        std::copy(base_.begin() + row + x0, base_.begin() + row + x1, pixels + row + x0);
      }
    }
  }
  HandOverLaterTiles();
}

void RepeatedOpening::Capture(std::size_t length) {
  const auto *pixels = reinterpret_cast<const std::uint32_t *>(target_.bits());
  base_.assign(pixels, pixels + target_.byteSize() / 4);
  baseClear_ = frameClear_;
  baseLength_ = length;
  based_ = true;
  laterTiles_.assign(target_.tileCount(), 0);
  shownLaterTiles_.assign(target_.tileCount(), 0);
}

void RepeatedOpening::Replay(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    Rasterize(rasterizer_, current_[i], Target());
}

// The tiles changed since the base and the last present are changed since the picture last
// shown; from here on they count from the base again.
void RepeatedOpening::HandOverLaterTiles() {
  if (!based_)
    return;
  target_.FlagTiles(laterTiles_.data());
  std::fill(laterTiles_.begin(), laterTiles_.end(), 0);
  std::fill(shownLaterTiles_.begin(), shownLaterTiles_.end(), 0);
}

} // namespace d3d9
