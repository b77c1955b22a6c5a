/*
 * Describes the guard's state enum and its three components to the meta system, pairing each C++
 * member with a text name through which it can be reached at run time. It creates no component and
 * changes no game state. PlayerController's header only forward-declares AiController, CellInfo
 * and PrisonAssistant, which its fields and parameters refer to, so their full headers are
 * included here.
 */
#include "game/assistants/prison_assistant.h"
#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/economy/stone_grinder.h"
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/joystick_controller.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/routine_method.h"
#include "platform/meta/meta.h"

namespace cb::game {

// PlayerController declares this function a friend, which is what lets it take the address of the
// private NavAgentObstacle; moving that registration into another function would not compile
// without a friend declaration there too. The compiler checks the member pointers but not the
// strings: renaming a member in C++ leaves its text name as it was, and changing the text breaks
// whoever looks up the old one.
void RegisterPlayerTypes() {
  // The list is kept by hand: a state added to PLAYERSTATE has no text name until it gets an entry
  // here. Each entry takes its number from the enumerator, so the two cannot disagree on values.
  meta::Enum<PLAYERSTATE>("PLAYERSTATE", {{"IDLE", PLAYERSTATE::IDLE},
                                          {"STACKING", PLAYERSTATE::STACKING},
                                          {"DROPPING", PLAYERSTATE::DROPPING},
                                          {"LEADING_PRISONERS", PLAYERSTATE::LEADING_PRISONERS},
                                          {"LEADING_WORKERS", PLAYERSTATE::LEADING_WORKERS},
                                          {"TRASHING", PLAYERSTATE::TRASHING},
                                          {"SENDING_FOR_WORK", PLAYERSTATE::SENDING_FOR_WORK},
                                          {"SENDING_TO_JAIL", PLAYERSTATE::SENDING_TO_JAIL}});

  // Methods that return a Routine, such as DoorRoutine, are registered through RoutineMethod's
  // Start, since calling one directly would only hand back a Routine for the caller to run.
  // ThrowCash, which starts its routine itself, and the void methods are bound as they are. A new
  // method needs the form that matches its return type.
  meta::Type<PlayerController>()
      .Static("instance", &PlayerController::instance)
      .Field("playerState", &PlayerController::playerState)
      .Field("arrow", &PlayerController::arrow)
      .Field("speed", &PlayerController::speed)
      .Field("fillBar", &PlayerController::fillBar)
      .Field("cashTemplate", &PlayerController::cashTemplate)
      .Field("noMoneyPanel", &PlayerController::noMoneyPanel)
      .Field("workingPrisoners", &PlayerController::workingPrisoners)
      .Field("canOpen", &PlayerController::canOpen)
      .Field("rb", &PlayerController::rb)
      .Field("animator", &PlayerController::animator)
      .Field("pa", &PlayerController::pa)
      .Field("onlyOnce", &PlayerController::onlyOnce)
      .Field("canSpawn", &PlayerController::canSpawn)
      .Method<&RoutineMethod<&PlayerController::CashRoutine>::Start>("CashRoutine")
      .Method<&PlayerController::ThrowCash>("ThrowCash")
      .Method<&RoutineMethod<&PlayerController::NoMoneyPanel>::Start>("NoMoneyPanel")
      .Method<&PlayerController::CallFunc>("CallFunc")
      .Method<&PlayerController::JailFunc>("JailFunc")
      .Method<&RoutineMethod<&PlayerController::DoorRoutine>::Start>("DoorRoutine")
      .Method<&RoutineMethod<&PlayerController::SendToWork>::Start>("SendToWork")
      .Method<&RoutineMethod<&PlayerController::SendToWork2>::Start>("SendToWork2")
      .Method<&PlayerController::NavAgentObstacle>("NavAgentObstacle");

  // The footstep timer and Footsteps are private and stay unregistered, so the pace of the steps
  // cannot be reached by name.
  meta::Type<JoystickController>()
      .Static("instance", &JoystickController::instance)
      .Field("joystick", &JoystickController::joystick)
      .Field("magnitude", &JoystickController::magnitude)
      .Field("direction", &JoystickController::direction)
      .Field("pc", &JoystickController::pc)
      .Method<&JoystickController::ControlPlayer>("ControlPlayer");

  // The same split applies here: the routines go through RoutineMethod, while AddProduct,
  // CheckAnimation, TurnOffPanel and ChangePrisoner are bound directly.
  meta::Type<StackController>()
      .Static("instance", &StackController::instance)
      .Field("stackingSpeed", &StackController::stackingSpeed)
      .Field("playerStack", &StackController::playerStack)
      .Field("stoneStack", &StackController::stoneStack)
      .Field("currentPosition", &StackController::currentPosition)
      .Field("threshold", &StackController::threshold)
      .Field("stoneThreshold", &StackController::stoneThreshold)
      .Field("droppedClothes", &StackController::droppedClothes)
      .Field("pc", &StackController::pc)
      .Field("showTutorial", &StackController::showTutorial)
      .Method<&StackController::AddProduct>("AddProduct")
      .Method<&RoutineMethod<&StackController::StackingRoutine>::Start>("StackingRoutine")
      .Method<&RoutineMethod<&StackController::DroppingRoutine>::Start>("DroppingRoutine")
      .Method<&RoutineMethod<&StackController::TrashRoutine>::Start>("TrashRoutine")
      .Method<&StackController::CheckAnimation>("CheckAnimation")
      .Method<&StackController::TurnOffPanel>("TurnOffPanel")
      .Method<&RoutineMethod<&StackController::LeadingPrisonersRoutine>::Start>(
          "LeadingPrisonersRoutine")
      .Method<&RoutineMethod<&StackController::LeadingWorkersRoutine>::Start>(
          "LeadingWorkersRoutine")
      .Method<&StackController::ChangePrisoner>("ChangePrisoner")
      .Method<&RoutineMethod<&StackController::HitRoutine>::Start>("HitRoutine")
      .Method<&RoutineMethod<&StackController::FightResolve>::Start>("FightResolve")
      .Method<&RoutineMethod<&StackController::PickStoneRoutine>::Start>("PickStoneRoutine")
      .Method<&RoutineMethod<&StackController::DropStoneRoutine>::Start>("DropStoneRoutine");
}

}  // namespace cb::game
