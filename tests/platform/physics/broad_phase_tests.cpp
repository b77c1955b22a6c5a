// The broad phase must find exactly the overlapping pairs an all-pairs loop finds, each once,
// whatever the cell size: boxes spanning many cells, floor-sized boxes, negative coordinates,
// hash collisions from tiny cells and broken (NaN) boxes included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/broad_phase.h"

namespace cb {
namespace {

using PairList = std::vector<std::pair<uint32_t, uint32_t>>;

PairList AllPairs(const std::vector<Aabb>& boxes) {
  PairList out;
  for (uint32_t i = 0; i < boxes.size(); ++i)
    for (uint32_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[i].Overlaps(boxes[j])) out.emplace_back(i, j);
  return out;
}

PairList Found(BroadPhase& broad, const std::vector<Aabb>& boxes) {
  std::vector<BroadPhase::Pair> pairs;
  broad.FindPairs(boxes, pairs);
  PairList out;
  for (const auto& p : pairs) out.emplace_back(p.a, p.b);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Aabb> RandomBoxes(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-60.0f, 40.0f);
  std::uniform_real_distribution<float> size(0.1f, 6.0f);
  std::vector<Aabb> boxes;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 lo(pos(rng), pos(rng) * 0.1f, pos(rng));
    boxes.push_back({lo, lo + glm::vec3(size(rng), size(rng), size(rng))});
  }
  // A floor under everything, a long wall, and two boxes that share exact faces.
  boxes.push_back({{-100, -1, -100}, {100, 0, 100}});
  boxes.push_back({{-100, 0, 5}, {100, 3, 6}});
  boxes.push_back({{8, 0, 8}, {12, 4, 12}});
  boxes.push_back({{12, 4, 12}, {16, 8, 16}});
  return boxes;
}

class BroadPhaseAgainstAllPairs : public ::testing::TestWithParam<float> {};

TEST_P(BroadPhaseAgainstAllPairs, FindsTheSamePairsOnce) {
  BroadPhase broad;
  broad.SetCellSize(GetParam());
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<Aabb> boxes = RandomBoxes(seed, 400);
    const PairList expected = AllPairs(boxes);
    ASSERT_GT(expected.size(), 250u) << "the scene should be crowded enough to mean something";
    EXPECT_EQ(Found(broad, boxes), expected) << "seed " << seed;
  }
}

// With kinds, exactly the all-pairs list's pairs whose kinds complete each other come out: the
// large boxes (the floor, the wall) go through their own loop, so they are given kinds too.
TEST_P(BroadPhaseAgainstAllPairs, LeavesOutPairsWhoseKindsDoNotCompleteEachOther) {
  BroadPhase broad;
  broad.SetCellSize(GetParam());
  const std::vector<Aabb> boxes = RandomBoxes(7, 400);
  std::vector<uint8_t> kinds(boxes.size());
  for (size_t i = 0; i < kinds.size(); ++i) kinds[i] = static_cast<uint8_t>(i % 4);
  PairList expected;
  for (const auto& [a, b] : AllPairs(boxes))
    if ((kinds[a] | kinds[b]) == 3) expected.emplace_back(a, b);
  ASSERT_GT(expected.size(), 50u);
  std::vector<BroadPhase::Pair> pairs;
  broad.FindPairs(boxes, kinds, 3, pairs);
  PairList found;
  for (const auto& p : pairs) found.emplace_back(p.a, p.b);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Found(broad, boxes), AllPairs(boxes)) << "without kinds, every pair again";
}

// Standing boxes looked up one box at a time find exactly what an all-pairs loop finds between the
// two sets, each once: a query box that is itself floor-sized, and standing ones that are, too.
TEST_P(BroadPhaseAgainstAllPairs, LooksUpStandingBoxesOnceEach) {
  BroadPhase broad;
  broad.SetCellSize(GetParam());
  const std::vector<Aabb> standing = RandomBoxes(11, 300);
  std::vector<Aabb> moving = RandomBoxes(12, 60);
  moving.push_back({{-1, std::nanf(""), -1}, {1, 1, 1}});
  broad.Stand(standing);
  PairList expected;
  PairList found;
  for (uint32_t m = 0; m < moving.size(); ++m) {
    for (uint32_t s = 0; s < standing.size(); ++s)
      if (moving[m].Overlaps(standing[s])) expected.emplace_back(m, s);
    broad.ForEachStanding(moving[m], [&](uint32_t s) { found.emplace_back(m, s); });
  }
  ASSERT_GT(expected.size(), 100u);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(CellSizes, BroadPhaseAgainstAllPairs,
                         ::testing::Values(0.37f, 1.0f, 4.0f, 25.0f, 1000.0f));

TEST(BroadPhase, BoxesWithBrokenBoundsOverlapNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Aabb> boxes = {
      {{0, 0, 0}, {2, 2, 2}},
      {{nan, 0, 0}, {1, 1, 1}},
      {{-inf, -inf, -inf}, {inf, inf, inf}},
      {{1, 1, 1}, {3, 3, 3}},
  };
  BroadPhase broad;
  EXPECT_EQ(Found(broad, boxes), (PairList{{0, 3}}));
}

TEST(BroadPhase, ReusesItsTablesAcrossSteps) {
  // The same scene twice gives the same answer; shrinking and growing keeps it right.
  BroadPhase broad;
  const std::vector<Aabb> big = RandomBoxes(9, 300);
  const std::vector<Aabb> small(big.begin(), big.begin() + 20);
  const PairList first = Found(broad, big);
  EXPECT_EQ(Found(broad, small), AllPairs(small));
  EXPECT_EQ(Found(broad, big), first);
}

}  // namespace
}  // namespace cb
