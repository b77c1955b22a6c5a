// Game time from real time: the world steps in fixed frames of 1/rate seconds, as many as the
// real time since the last call covers. A real gap longer than the engine's longest frame (a
// stall, a dragged window) counts as that longest frame, so a stall never makes the game race to
// catch up.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace cb::window {

class FrameClock {
 public:
  explicit FrameClock(int rate = 60) : step_(1.0 / std::max(rate, 1)) {}
  // How many fixed frames to run for `realSeconds` more of real time.
  int Advance(double realSeconds) {
    if (!(realSeconds > 0.0)) realSeconds = 0.0;
    owed_ += std::min(realSeconds, static_cast<double>(World::kMaxFrameSeconds));
    const int frames = static_cast<int>(std::floor(owed_ / step_ + 1e-9));
    owed_ = std::max(owed_ - frames * step_, 0.0);
    return frames;
  }
  float step() const { return static_cast<float>(step_); }
  // Real time until the next frame is owed [s].
  double untilNext() const { return std::max(step_ - owed_, 0.0); }

 private:
  double step_;
  double owed_ = 0.0;  // real time not yet turned into frames [s]
};

}  // namespace cb::window
