/*
 * Finds overlapping boxes through a hashed grid over x and z. FillEntries sets each box aside as
 * unusable or large, or gives it an entry per covered cell, and SortEntries groups those entries
 * by bucket. The pair finders read the tables these two leave behind, so both must run first, in
 * that order, on the same boxes. The overload with kinds picks an anchor bit and then runs the
 * plain FindPairs, while Stand stops after the sort and keeps the tables for ForEachStanding.
 */
#include "platform/physics/broad_phase.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace cb {

namespace {

// Far enough for any world, small enough that cell counts never overflow.
constexpr float kMaxCellIndex = 1 << 28;

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void BroadPhase::SetCellSize(float metres) {
  assert(metres > 0.0f && "the broad phase's cell size must be positive");
  // Tables already built keep the old size, so after a change Stand must run again before
  // ForEachStanding.
  cellSize_ = metres;
}

void BroadPhase::Reserve(size_t boxes) {
  // Boxes of about a cell straddle up to eight cells; more only for larger ones.
  ranges_.reserve(boxes);
  large_.reserve(boxes);
  entries_.reserve(8 * boxes);
  sorted_.reserve(8 * boxes);
  // 8n entries need a power of two from 16n to below 32n, plus the closing slot: 100 boxes give
  // 2048 buckets.
  bucketStart_.reserve(32 * boxes + 1);
  standing_.reserve(boxes);
}

bool BroadPhase::ComputeRange(const Aabb& box, Range& range) const {
  if (!Finite(box.min) || !Finite(box.max)) return false;
  const float inv = 1.0f / cellSize_;
  auto index = [&](float v) {
    // Floor, not truncation, keeps cells even across zero: with 4 m cells, -1 m falls in cell -1.
    // Clamping must precede the cast, which is undefined for values outside int32_t.
    return static_cast<int32_t>(std::clamp(std::floor(v * inv), -kMaxCellIndex, kMaxCellIndex));
  };
  range.lo = {index(box.min.x), index(box.min.z)};
  range.hi = {index(box.max.x), index(box.max.z)};
  return range.lo.x <= range.hi.x && range.lo.z <= range.hi.z && box.min.y <= box.max.y;
}

void BroadPhase::FillEntries(const std::vector<Aabb>& boxes) {
  entries_.clear();
  largeBoxes_.clear();
  ranges_.resize(boxes.size());
  large_.assign(boxes.size(), 0);
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    Range& r = ranges_[i];
    if (!ComputeRange(boxes[i], r)) {
      // ComputeRange may leave an old range here, so both x bounds are written; readers test only
      // those.
      r.lo.x = 1;  // out of the grid and out of every pair
      r.hi.x = 0;
      continue;
    }
    const int64_t cells = int64_t{r.hi.x - r.lo.x + 1} * (r.hi.z - r.lo.z + 1);
    if (cells > kMaxCellsPerBox) {
      // Decided before the anchor test, so large boxes are listed whatever their kind.
      large_[i] = 1;
      largeBoxes_.push_back(i);
      continue;
    }
    // With an anchor, only anchored boxes go into the grid; the others look themselves up in it.
    if (anchor_ != 0 && !Anchored(i)) continue;
    for (int32_t x = r.lo.x; x <= r.hi.x; ++x)
      for (int32_t z = r.lo.z; z <= r.hi.z; ++z) entries_.push_back({{x, z}, r.lo, i});
  }
}

void BroadPhase::SortEntries() {
  // A power of two, so that masking picks the bucket.
  uint32_t buckets = 64;
  while (buckets < 2 * entries_.size()) buckets *= 2;
  bucketMask_ = buckets - 1;
  bucketStart_.assign(buckets + 1, 0);
  // Counting one slot ahead makes the running sum yield starts: counts 2, 0, 3 become 0, 2, 2, 5.
  for (const Entry& e : entries_) ++bucketStart_[(HashCell(e.cell.x, e.cell.z) & bucketMask_) + 1];
  for (uint32_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  sorted_.resize(entries_.size());
  // bucketStart_[b] walks forward while filling and ends at the next bucket's start...
  for (const Entry& e : entries_)
    sorted_[bucketStart_[HashCell(e.cell.x, e.cell.z) & bucketMask_]++] = e;
  // ...so shifting by one restores every bucket's start.
  for (uint32_t b = buckets; b > 0; --b) bucketStart_[b] = bucketStart_[b - 1];
  bucketStart_[0] = 0;
}

void BroadPhase::PairsInBuckets(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const {
  const uint32_t buckets = bucketMask_ + 1;
  for (uint32_t b = 0; b < buckets; ++b) {
    const uint32_t end = bucketStart_[b + 1];
    for (uint32_t i = bucketStart_[b]; i < end; ++i) {
      const Entry& ei = sorted_[i];
      for (uint32_t j = i + 1; j < end; ++j) {
        const Entry& ej = sorted_[j];
        if (!(ei.cell == ej.cell) || ei.box == ej.box) continue;  // a hash collision
        // Report from the lowest shared cell only, so a pair sharing several comes out once.
        const Cell first{std::max(ei.first.x, ej.first.x), std::max(ei.first.z, ej.first.z)};
        // Lowest cells (0, 2) and (1, 0) report from (1, 2) alone.
        if (!(first == ei.cell) || !Wanted(ei.box, ej.box) ||
            !boxes[ei.box].Overlaps(boxes[ej.box]))
          continue;
        out.push_back({std::min(ei.box, ej.box), std::max(ei.box, ej.box)});
      }
    }
  }
}

void BroadPhase::PairsWithTheGrid(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const {
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const Range& r = ranges_[i];
    // Anchored boxes were paired in the buckets, and two boxes without the anchor bit can never be
    // wanted.
    if (Anchored(i) || large_[i] != 0 || r.lo.x > r.hi.x) continue;
    for (int32_t x = r.lo.x; x <= r.hi.x; ++x)
      for (int32_t z = r.lo.z; z <= r.hi.z; ++z)
        ForEachFirstInCell(x, z, r.lo, [&](uint32_t other) {
          if (Wanted(i, other) && boxes[i].Overlaps(boxes[other]))
            out.push_back({std::min(i, other), std::max(i, other)});
        });
  }
}

void BroadPhase::PairsOfLargeBoxes(const std::vector<Aabb>& boxes, std::vector<Pair>& out) const {
  for (const uint32_t big : largeBoxes_) {
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      // Large boxes are in no bucket, so this pass repeats no pair from the others.
      if (i == big || ranges_[i].lo.x > ranges_[i].hi.x) continue;
      if (large_[i] != 0 && i < big) continue;  // a pair of large boxes is found from its first
      if (Wanted(big, i) && boxes[big].Overlaps(boxes[i]))
        out.push_back({std::min(big, i), std::max(big, i)});
    }
  }
}

void BroadPhase::FindPairs(const std::vector<Aabb>& boxes, std::vector<Pair>& out) {
  out.clear();
  FillEntries(boxes);
  SortEntries();
  PairsInBuckets(boxes, out);
  if (anchor_ != 0) PairsWithTheGrid(boxes, out);
  PairsOfLargeBoxes(boxes, out);
}

void BroadPhase::FindPairs(const std::vector<Aabb>& boxes, const std::vector<uint8_t>& kinds,
                           uint8_t needed, std::vector<Pair>& out) {
  assert(kinds.size() == boxes.size() && "one kind per box");
  kinds_ = &kinds;
  needed_ = needed;
  anchor_ = 0;
  // Above any possible count, so a bit that every box has can still become the anchor.
  size_t fewest = kinds.size() + 1;
  // Shifting 128 wraps to 0, which ends the loop when needed has its top bit.
  for (uint8_t bit = 1; bit != 0 && bit <= needed; bit = static_cast<uint8_t>(bit << 1)) {
    if (!(needed & bit)) continue;
    const auto have = static_cast<size_t>(
        std::count_if(kinds.begin(), kinds.end(), [&](uint8_t k) { return (k & bit) != 0; }));
    if (have < fewest) {
      fewest = have;
      anchor_ = bit;
    }
  }
  FindPairs(boxes, out);
  // The pointer borrows the caller's vector, and null makes the plain FindPairs want every pair
  // again.
  kinds_ = nullptr;
  anchor_ = 0;
}

void BroadPhase::Stand(const std::vector<Aabb>& boxes) {
  // Lookups test against this copy, so the caller's vector may change afterwards.
  standing_.assign(boxes.begin(), boxes.end());
  kinds_ = nullptr;
  anchor_ = 0;
  FillEntries(standing_);
  SortEntries();
}

}  // namespace cb
