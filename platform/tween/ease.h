// Easing curves: how a tween's progress (0..1 of its duration) maps to progress along its path.
// Back curves leave 0..1 on the way (InBack dips below 0 at the start, OutBack overshoots 1 near
// the end); every curve is exactly 0 at 0 and exactly 1 at 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cb {

enum class Ease : uint8_t {
  Linear,
  InBack,   // pulls back first, then accelerates
  OutBack,  // overshoots, then settles
  OutQuad,  // decelerates; the default of every tween
};

// The curve's value at `t` in [0, 1] (clamped). Inline: it runs for every tween every frame.
inline float EaseValue(Ease ease, float t) {
  constexpr float kBack = 1.70158f;  // the usual "back": OutBack overshoots by about 10%
  // The ends are pinned so that every tween lands exactly on its end value.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float s = t - 1.0f;
      return 1.0f + s * s * ((kBack + 1.0f) * s + kBack);
    }
    case Ease::OutQuad:
      return t * (2.0f - t);
  }
  return t;
}

// Scene-file names: "Linear", "InBack", "OutBack", "OutQuad".
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace cb
