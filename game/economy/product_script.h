// ProductScript: one clothes item, the thing a rack makes and a carrier piles on itself. It sits
// on the item's root; the visible model is a child of it (childProduct).
//
// MoveToDestination is the whole of its behaviour: the carrier has already made itself the item's
// parent and worked out the next free place on its pile; the root then slides there in the guard
// stack's stackingSpeed seconds (read from StackController::instance at the call, whoever
// carries) while the model hops back onto the root, and once the slide lands the item turns to a
// random whole yaw in [-15, 14] degrees so that a pile looks stacked by hand.
//
// Not for: which pile, which slot, or when the item goes (its carrier destroys it). Without a
// StackController the move takes no time (it lands on the next frame). The tweens die with the
// item, and so do their callbacks.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb::game {

class ProductScript : public ComponentT<ProductScript> {
 public:
  static constexpr std::string_view kTypeName = "ProductScript";
  static constexpr float kJumpPower = 1.0f;  // the model's hop [m]
  static constexpr int kMinYaw = -15;        // the settled yaw, whole degrees in [min, max)
  static constexpr int kMaxYaw = 15;

  Ref<GameObject> childProduct;  // the visible model, a child of this object

  // Slides the item to `destinationPos` [m, in its current parent's space].
  void MoveToDestination(glm::vec3 destinationPos);
};

}  // namespace cb::game
