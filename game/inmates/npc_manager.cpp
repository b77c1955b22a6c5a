#include "game/inmates/npc_manager.h"

namespace cb::game {

void NpcManager::Awake() {
  instance = this;
}

void NpcManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace cb::game
