#include "game/economy/product_script.h"

#include "game/player/stack_controller.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace cb::game {

void ProductScript::MoveToDestination(glm::vec3 destinationPos) {
  const StackController* stack = StackController::instance;
  const float seconds = stack != nullptr ? stack->stackingSpeed : 0.0f;
  // The callback dies with the item (the tween's target), so `this` is safe in it.
  Tweens::LocalMove(gameObject(), destinationPos, seconds).OnComplete([this] {
    const int yaw = world().random().Range(kMinYaw, kMaxYaw);
    transform().SetLocalEulerAngles(glm::vec3(0.0f, static_cast<float>(yaw), 0.0f));
  });
  if (GameObject* model = childProduct.Get())
    Tweens::LocalJump(*model, glm::vec3(0.0f), kJumpPower, 1, seconds);
}

}  // namespace cb::game
