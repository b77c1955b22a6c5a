/*
 * Sets `instance` on creation and clears it only while it still points here.
 */
#include "game/state/game_manager.h"

namespace cb::game {

void GameManager::Awake() {
  instance = this;
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace cb::game
