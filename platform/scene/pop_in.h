// PopIn: content that pops in when it is shown (a bought cell block, a hired assistant): for
// `duration` seconds after its object is shown the window draws it and everything below it
// scaled about `centre` (in the object's frame), from nothing up past full size and back (an
// out-back ease). Presentation only: the transforms, colliders and timings of the game are
// untouched, and headless runs keep only the time it was shown. Shown within `quietFor` seconds of
// the world's start (restored at load) it does not pop.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace cb {

class PopIn final : public ComponentT<PopIn> {
 public:
  static constexpr std::string_view kTypeName = "PopIn";

  float duration = 0.35f;  // [s] [Limit: > 0]
  float quietFor = 1.0f;   // [s] of world time from the start with no pop
  glm::vec3 centre{0.0f};  // [m] the point it grows from, in the object's frame

  // The scale to draw at `now` (world time): 1 when not popping.
  float ScaleAt(float now) const;
  bool PoppingAt(float now) const { return shownAt_ >= 0.0f && now - shownAt_ < duration; }

  void OnEnable() override;

 private:
  float shownAt_ = -1.0f;  // world time of the latest pop, -1 for none
};

}  // namespace cb
