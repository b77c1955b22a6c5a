#include "game/game_types.h"
#include "game/inmates/can_trigger.h"
#include "game/inmates/npc_manager.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterInmatesTypes() {
  meta::Type<NpcManager>()
      .Static("instance", &NpcManager::instance)
      .Field("canSpawn", &NpcManager::canSpawn)
      .Field("playerSpeed", &NpcManager::playerSpeed)
      .Method<&NpcManager::SpawnBus>("SpawnBus");

  meta::Type<CanTrigger>().Field("canTrigger", &CanTrigger::canTrigger);
}

}  // namespace cb::game
