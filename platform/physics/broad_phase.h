// The broad phase: which bounding boxes overlap, without testing every pair.
//
// A uniform grid over the ground plane (x, z), hashed into a table that is rebuilt each step by a
// counting sort; heights are left to the box test, since the game's world is flat and its levels
// few. Each box goes into every cell it covers; a pair is reported only from the lowest cell the
// two share, so it comes out once. A box covering more than kMaxCellsPerBox cells (a floor-sized
// zone) skips the grid and is tested against every other box instead. Boxes with a NaN or infinite
// bound overlap nothing. Cost: about linear in the number of boxes while they are near the cell
// size. Allocates only to grow its tables; in the steady state it allocates nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/physics/shapes.h"

namespace cb {

class BroadPhase {
 public:
  static constexpr float kDefaultCellSize = 4.0f;  // [m]
  static constexpr int64_t kMaxCellsPerBox = 64;

  struct Pair {
    uint32_t a;  // indices into the boxes given, a < b
    uint32_t b;
  };

  // [Units: m] [Limit: > 0]. Only speed depends on it, never the pairs found.
  void SetCellSize(float metres);
  float cellSize() const { return cellSize_; }

  // Makes room for `boxes` boxes of a few cells each, so that a step allocates nothing.
  void Reserve(size_t boxes);

  // Every pair of overlapping boxes, in no particular order; `out` is cleared first.
  void FindPairs(const std::vector<Aabb>& boxes, std::vector<Pair>& out);
  // Only the pairs whose two kinds (bit sets, one per box) hold every bit of `needed` between
  // them: the caller's pairs that could never count are left out before their boxes are tested.
  void FindPairs(const std::vector<Aabb>& boxes, const std::vector<uint8_t>& kinds, uint8_t needed,
                 std::vector<Pair>& out);

  // Standing boxes: put into the grid once (a copy of them is kept) and then looked up by others,
  // for boxes that stay where they are from step to step. Stand replaces the grid's contents (as
  // FindPairs does too); ForEachStanding calls f(i) once for every standing box i that overlaps
  // `box`, by the same rules as FindPairs (a box with a broken bound overlaps nothing).
  void Stand(const std::vector<Aabb>& boxes);
  template <class F>
  void ForEachStanding(const Aabb& box, F&& f) const;

 private:
  struct Cell {
    int32_t x, z;
    bool operator==(const Cell&) const = default;
  };
  struct Entry {
    Cell cell;
    Cell first;  // the box's lowest cell, kept here so that pairing reads no other table
    uint32_t box;
  };
  struct Range {
    Cell lo, hi;
  };

  static uint32_t HashCell(int32_t x, int32_t z) {
    return (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(z) * 83492791u);
  }
  bool ComputeRange(const Aabb& box, Range& range) const;
  // Calls f(box) for every grid entry in cell (x, z) that a box whose lowest cell is `lo` shares
  // no lower cell with: a pair sharing several cells is seen from the lowest only, so once.
  template <class F>
  void ForEachFirstInCell(int32_t x, int32_t z, Cell lo, F&& f) const {
    const uint32_t b = HashCell(x, z) & bucketMask_;
    for (uint32_t k = bucketStart_[b]; k < bucketStart_[b + 1]; ++k) {
      const Entry& e = sorted_[k];
      if (e.cell.x != x || e.cell.z != z) continue;  // a hash collision
      if (std::max(lo.x, e.first.x) != x || std::max(lo.z, e.first.z) != z) continue;
      f(e.box);
    }
  }
  void FillEntries(const std::vector<Aabb>& boxes);
  void SortEntries();
  void PairsInBuckets(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const;
  void PairsWithTheGrid(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const;
  void PairsOfLargeBoxes(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const;
  bool Wanted(uint32_t a, uint32_t b) const {
    return kinds_ == nullptr || (((*kinds_)[a] | (*kinds_)[b]) & needed_) == needed_;
  }
  bool Anchored(uint32_t box) const { return ((*kinds_)[box] & anchor_) != 0; }

  float cellSize_ = kDefaultCellSize;
  std::vector<Range> ranges_;          // per box; lo.x > hi.x marks a box out of the grid
  std::vector<uint8_t> large_;         // per box: tested against all instead of through the grid
  std::vector<uint32_t> largeBoxes_;   // indices of the large ones
  std::vector<Entry> entries_;         // (cell, box) for every cell each grid box covers
  std::vector<Entry> sorted_;          // entries_ grouped by hash bucket
  std::vector<uint32_t> bucketStart_;  // bucket b holds sorted_[bucketStart_[b], [b + 1])
  uint32_t bucketMask_ = 0;
  std::vector<Aabb> standing_;                   // Stand's boxes
  const std::vector<uint8_t>* kinds_ = nullptr;  // during FindPairs only
  uint8_t needed_ = 0;
  // With kinds: the needed bit fewest boxes have. One side of every wanted pair has it, so only
  // the anchored boxes go into the grid, and every other box looks up the cells it covers there
  // (0: every box goes into the grid).
  uint8_t anchor_ = 0;
};

template <class F>
void BroadPhase::ForEachStanding(const Aabb& box, F&& f) const {
  Range r;
  if (!ComputeRange(box, r)) return;
  const int64_t cells = int64_t{r.hi.x - r.lo.x + 1} * (r.hi.z - r.lo.z + 1);
  if (cells > kMaxCellsPerBox) {  // a floor-sized box: against every standing one
    for (uint32_t i = 0; i < standing_.size(); ++i) {
      const Range& s = ranges_[i];
      if (s.lo.x <= s.hi.x && box.Overlaps(standing_[i])) f(i);
    }
    return;
  }
  for (int32_t x = r.lo.x; x <= r.hi.x; ++x)
    for (int32_t z = r.lo.z; z <= r.hi.z; ++z)
      ForEachFirstInCell(x, z, r.lo, [&](uint32_t other) {
        if (box.Overlaps(standing_[other])) f(other);
      });
  for (const uint32_t big : largeBoxes_)
    if (box.Overlaps(standing_[big])) f(big);
}

}  // namespace cb
