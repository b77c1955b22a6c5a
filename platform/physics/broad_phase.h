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

  bool ComputeRange(const Aabb& box, Range& range) const;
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
  const std::vector<uint8_t>* kinds_ = nullptr;  // during FindPairs only
  uint8_t needed_ = 0;
  // With kinds: the needed bit fewest boxes have. One side of every wanted pair has it, so only
  // the anchored boxes go into the grid, and every other box looks up the cells it covers there
  // (0: every box goes into the grid).
  uint8_t anchor_ = 0;
};

}  // namespace cb
