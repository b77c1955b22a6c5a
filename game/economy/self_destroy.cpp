/*
 * Hands the countdown to the world on start and keeps no state.
 */
#include "game/economy/self_destroy.h"

#include "platform/core/world.h"

namespace cb::game {

void SelfDestroy::Start() {
  world().Destroy(gameObject(), timer);
}

}  // namespace cb::game
