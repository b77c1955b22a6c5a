// Shows or hides a scene object that the scene may not have set, or that may be gone: the game's
// components hold many optional effect and panel references, and a missing one changes nothing.
#pragma once

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace cb::game {

inline void Show(const Ref<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace cb::game
