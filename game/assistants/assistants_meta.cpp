#include "game/assistants/fight_assistant.h"
#include "game/assistants/stone_collect_asst.h"
#include "game/economy/stone_grinder.h"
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
  {
    using S = StoneCollectAsst::State;
    meta::Enum<S>("StoneCollectAsst.State", {{"IDLE", S::IDLE},
                                             {"STACKING", S::STACKING},
                                             {"DROPPING", S::DROPPING},
                                             {"LEADING", S::LEADING}});
    meta::Type<StoneCollectAsst>()
        .Static("instance", &StoneCollectAsst::instance)
        .Field("generator", &StoneCollectAsst::generator)
        .Field("startpos", &StoneCollectAsst::startpos)
        .Field("moveSpeed", &StoneCollectAsst::moveSpeed)
        .Field("currentPosition", &StoneCollectAsst::currentPosition)
        .Field("stoneStack", &StoneCollectAsst::stoneStack)
        .Field("stoneThreshold", &StoneCollectAsst::stoneThreshold)
        .Field("state", &StoneCollectAsst::state)
        .Field("animator", &StoneCollectAsst::animator)
        .Field("navAgent", &StoneCollectAsst::navAgent)
        .Method<&StoneCollectAsst::GoToGenerator>("GoToGenerator")
        .Method<&StoneCollectAsst::GoToStart>("GoToStart")
        .Method<&StoneCollectAsst::CheckAnimation>("CheckAnimation")
        .Method<&RoutineMethod<&StoneCollectAsst::PickStoneRoutine>::Start>("PickStoneRoutine")
        .Method<&RoutineMethod<&StoneCollectAsst::DropStoneRoutine>::Start>("DropStoneRoutine");
  }
}

}  // namespace cb::game
