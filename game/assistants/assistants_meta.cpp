/*
 * Makes the three assistants known to the meta system, tying the name of each listed member to its
 * member pointer. Methods that return a Routine are bound through RoutineMethod's Start, as in the
 * classes' own code a Routine does its work only once handed to StartRoutine; plain methods are
 * bound directly. The two assistants with a State enum register it just ahead of the type whose
 * state field uses it.
 */
#include "game/assistants/fight_assistant.h"
#include "game/assistants/prison_assistant.h"
#include "game/assistants/stone_collect_asst.h"
#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/economy/stone_grinder.h"
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_prisoner.h"
#include "game/routine_method.h"
#include "platform/anim/animator.h"
#include "platform/meta/meta.h"
#include "platform/nav/nav_agent.h"

namespace cb::game {

// The three assistants register here, each in its own block.
void RegisterAssistantsTypes() {
  {
    // Of these fields only moveSpeed keeps a value set beforehand: Start fetches animator and
    // navAgent anew, and CheckPrisoners sets checkAgain to true before its first pass.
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
    // Has the same four labels as PrisonAssistant.State but is a separate C++ type, so the class
    // prefix in the name keeps the two apart.
    meta::Enum<S>("StoneCollectAsst.State", {{"IDLE", S::IDLE},
                                             {"STACKING", S::STACKING},
                                             {"DROPPING", S::DROPPING},
                                             {"LEADING", S::LEADING}});
    // Instance goes through Static since it belongs to the class, not to one object.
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
  {
    using P = PrisonAssistant;
    using S = P::State;
    // IDLE alone doesn't mean free: it also spans the walk to the rack and the hand-over, so
    // AtHome checks canDrop, canLead and own_.fetching as well.
    meta::Enum<S>("PrisonAssistant.State", {{"IDLE", S::IDLE},
                                            {"STACKING", S::STACKING},
                                            {"DROPPING", S::DROPPING},
                                            {"LEADING", S::LEADING}});
    // The private own_ has no entry, so a batch can't be set up through these fields alone: with
    // canLead true but no target cell, EnterPrisonDoor still returns early. A JailRoutine started
    // by name isn't held in own_.routine either, so the IsRunning check there doesn't see it. Keep
    // currentPosition in step with playerStack and threshold: from zero, three items at 0.2 put it
    // at y = 0.6, and each landing takes one threshold off again. CheckPrisoners, also when
    // started by CallCheckFunc, ends at once unless newlyArrived is set.
    meta::Type<P>()
        .Field("moveSpeed", &P::moveSpeed)
        .Field("ClothesTable", &P::ClothesTable)
        .Field("startPos", &P::startPos)
        .Field("currentPrisoner", &P::currentPrisoner)
        .Field("currentCell", &P::currentCell)
        .Field("cellRefIndex", &P::cellRefIndex)
        .Field("canDrop", &P::canDrop)
        .Field("stackingSpeed", &P::stackingSpeed)
        .Field("playerStack", &P::playerStack)
        .Field("currentPosition", &P::currentPosition)
        .Field("threshold", &P::threshold)
        .Field("droppedClothes", &P::droppedClothes)
        .Field("reachedPrisoners", &P::reachedPrisoners)
        .Field("newlyArrived", &P::newlyArrived)
        .Field("canLead", &P::canLead)
        .Field("state", &P::state)
        .Field("animator", &P::animator)
        .Field("navAgent", &P::navAgent)
        .Method<&RoutineMethod<&P::CheckPrisoners>::Start>("CheckPrisoners")
        .Method<&P::CallCheckFunc>("CallCheckFunc")
        .Method<&P::MoveToClothes>("MoveToClothes")
        .Method<&P::MoveToStart>("MoveToStart")
        .Method<&RoutineMethod<&P::StackingRoutine>::Start>("StackingRoutine")
        .Method<&P::AddProduct>("AddProduct")
        .Method<&RoutineMethod<&P::MoveToPrisoners>::Start>("MoveToPrisoners")
        .Method<&RoutineMethod<&P::DroppingRoutine>::Start>("DroppingRoutine")
        .Method<&P::ChangePrisoner>("ChangePrisoner")
        .Method<&RoutineMethod<&P::LeadingPrisonersRoutine>::Start>("LeadingPrisonersRoutine")
        .Method<&RoutineMethod<&P::MoveToPrison>::Start>("MoveToPrison")
        .Method<&RoutineMethod<&P::JailRoutine>::Start>("JailRoutine")
        .Method<&P::CheckAnimation>("CheckAnimation");
  }
}

}  // namespace cb::game
