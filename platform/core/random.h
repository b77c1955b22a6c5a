// Seeded random numbers (xoshiro128**): the same seed gives the same game.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace cb {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // [min, max) for integers; min when max <= min.
  int Range(int min, int max);
  // [min, max) for floats.
  float Range(float min, float max);
  // [0, 1).
  float Value();
  // A point inside the unit disc, uniformly spread.
  glm::vec2 InsideUnitCircle();

 private:
  uint32_t s_[4];
};

}  // namespace cb
