// The damage to a target since its snapshot (the base of a repeated opening), in dirty tiles of
// the window's size (win32::ChangedTiles), one byte a tile, rows of tiles top first. It is split
// at the last present: the tiles dirty since the present are those the window has yet to learn
// of, those dirty before it it knows already; both are dirty since the base.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace d3d9 {

class Damage {
public:
  // The snapshot is taken: nothing is dirty since it.
  void Reset(std::size_t tiles) {
    sincePresent_.assign(tiles, 0);
    beforePresent_.assign(tiles, 0);
  }
  // Where the draws onto the snapshot flag the tiles they change.
  std::uint8_t *SincePresent() { return sincePresent_.data(); }
  bool SinceBase(std::size_t tile) const { return sincePresent_[tile] || beforePresent_[tile]; }
  std::size_t size() const { return sincePresent_.size(); }
  // The target was shown: what was dirty since the present is now dirty before it.
  void Presented() {
    for (std::size_t i = 0; i < sincePresent_.size(); ++i)
      beforePresent_[i] |= std::exchange(sincePresent_[i], 0);
  }
  // The snapshot was copied back over the dirty tiles: to the window they all changed since the
  // present, and from the base nothing is dirty any more once that is handed over.
  void Restored() {
    for (std::size_t i = 0; i < sincePresent_.size(); ++i)
      sincePresent_[i] |= std::exchange(beforePresent_[i], 0);
  }
  void Clear() {
    std::fill(sincePresent_.begin(), sincePresent_.end(), 0);
    std::fill(beforePresent_.begin(), beforePresent_.end(), 0);
  }

private:
  std::vector<std::uint8_t> sincePresent_;
  std::vector<std::uint8_t> beforePresent_;
};

} // namespace d3d9
