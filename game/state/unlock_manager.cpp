/*
 * Publishes the manager through `instance` on waking and withdraws it on destruction, unless
 * another manager has since taken its place.
 */
#include "game/state/unlock_manager.h"

namespace cb::game {

void UnlockManager::Awake() {
  instance = this;
}

void UnlockManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace cb::game
