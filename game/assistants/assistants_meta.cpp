#include "game/assistants/fight_assistant.h"
#include "game/game_types.h"
#include "game/inmates/npc_prisoner.h"
#include "game/routine_method.h"
#include "platform/anim/animator.h"
#include "platform/meta/meta.h"
#include "platform/nav/nav_agent.h"

namespace cb::game {

// The three assistants register here, each in its own block.
void RegisterAssistantsTypes() {
  {
    meta::Type<FgihtAssistant>()
        .Field("animator", &FgihtAssistant::animator)
        .Field("navAgent", &FgihtAssistant::navAgent)
        .Field("moveSpeed", &FgihtAssistant::moveSpeed)
        .Field("checkAgain", &FgihtAssistant::checkAgain)
        .Method<&RoutineMethod<&FgihtAssistant::CheckPrisoners>::Start>("CheckPrisoners")
        .Method<&RoutineMethod<&FgihtAssistant::GoToResolve>::Start>("GoToResolve")
        .Method<&RoutineMethod<&FgihtAssistant::FightResolve>::Start>("FightResolve");
  }
}

}  // namespace cb::game
