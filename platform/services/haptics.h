// Haptics: the short vibrations the game plays when the guard picks things up, pays or hires.
//
// For: fire-and-forget pulses of two strengths. Not for: patterns, durations or sound.
// The game calls these during frames, so an implementation must return at once and must not
// allocate in the steady state (RecordingHaptics, a test tool, does allocate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cb {

enum class HapticImpact : uint8_t { Light, Soft };

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void LightImpact() = 0;
  virtual void SoftImpact() = 0;
};

// The default on desktops and in the headless runner: there is no motor to drive, so pulses are
// dropped without a word (a log line per pulse would drown the log; the game plays many).
class DesktopHaptics final : public Haptics {
 public:
  void LightImpact() override {}
  void SoftImpact() override {}
};

// Keeps every pulse, in order, for tests to compare.
class RecordingHaptics final : public Haptics {
 public:
  void LightImpact() override { impacts_.push_back(HapticImpact::Light); }
  void SoftImpact() override { impacts_.push_back(HapticImpact::Soft); }

  const std::vector<HapticImpact>& impacts() const { return impacts_; }
  size_t Count(HapticImpact impact) const {
    size_t n = 0;
    for (HapticImpact i : impacts_) n += i == impact ? 1 : 0;
    return n;
  }
  void Clear() { impacts_.clear(); }

 private:
  std::vector<HapticImpact> impacts_;
};

}  // namespace cb
