// The stack controller's work with inmates and stones that is not built yet: leading followers,
// dressing, hitting and breaking up fights, picking up and unloading stones. The zone dispatch and
// the hand-over already start these, so each is here as a body that does nothing until its real
// one replaces it.
#include "game/economy/stone_grinder.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/stack_controller.h"

namespace cb::game {

Routine StackController::LeadingPrisonersRoutine() {
  co_return;
}

Routine StackController::LeadingWorkersRoutine() {
  co_return;
}

void StackController::ChangePrisoner(Ref<AiController> /*ai*/) {}

Routine StackController::HitRoutine(Ref<AiController> /*ai*/) {
  co_return;
}

Routine StackController::FightResolve(Ref<NpcPrisoner> /*trigger*/) {
  co_return;
}

Routine StackController::PickStoneRoutine(Ref<GameObject> /*other*/) {
  co_return;
}

Routine StackController::DropStoneRoutine(Ref<StoneGrinder> /*grinder*/) {
  co_return;
}

}  // namespace cb::game
