/*
 * Notes the world time when its object is enabled and works out the drawing scale from the time
 * passed since, with no per-frame update.
 */
#include "platform/scene/pop_in.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/tween/ease.h"

namespace cb {

void PopIn::OnEnable() {
  const float now = world().time();
  if (now >= quietFor) shownAt_ = now;
}

float PopIn::ScaleAt(float now) const {
  if (!PoppingAt(now) || duration <= 0.0f) return 1.0f;
  const float t = std::clamp((now - shownAt_) / duration, 0.0f, 1.0f);
  return EaseValue(Ease::OutBack, t);
}

}  // namespace cb
