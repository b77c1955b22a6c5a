#include "game/game_types.h"
#include "game/player/joystick_controller.h"
#include "game/player/player_controller.h"
#include "game/routine_method.h"
#include "platform/meta/meta.h"

namespace cb::game {

void RegisterPlayerTypes() {
  meta::Enum<PLAYERSTATE>("PLAYERSTATE", {{"IDLE", PLAYERSTATE::IDLE},
                                          {"STACKING", PLAYERSTATE::STACKING},
                                          {"DROPPING", PLAYERSTATE::DROPPING},
                                          {"LEADING_PRISONERS", PLAYERSTATE::LEADING_PRISONERS},
                                          {"LEADING_WORKERS", PLAYERSTATE::LEADING_WORKERS},
                                          {"TRASHING", PLAYERSTATE::TRASHING},
                                          {"SENDING_FOR_WORK", PLAYERSTATE::SENDING_FOR_WORK},
                                          {"SENDING_TO_JAIL", PLAYERSTATE::SENDING_TO_JAIL}});

  meta::Type<PlayerController>()
      .Static("instance", &PlayerController::instance)
      .Field("playerState", &PlayerController::playerState)
      .Field("arrow", &PlayerController::arrow)
      .Field("speed", &PlayerController::speed)
      .Field("fillBar", &PlayerController::fillBar)
      .Field("cashTemplate", &PlayerController::cashTemplate)
      .Field("noMoneyPanel", &PlayerController::noMoneyPanel)
      .Field("canOpen", &PlayerController::canOpen)
      .Field("rb", &PlayerController::rb)
      .Field("animator", &PlayerController::animator)
      .Field("onlyOnce", &PlayerController::onlyOnce)
      .Field("canSpawn", &PlayerController::canSpawn)
      .Method<&RoutineMethod<&PlayerController::CashRoutine>::Start>("CashRoutine")
      .Method<&PlayerController::ThrowCash>("ThrowCash")
      .Method<&RoutineMethod<&PlayerController::NoMoneyPanel>::Start>("NoMoneyPanel")
      .Method<&PlayerController::CallFunc>("CallFunc");

  meta::Type<JoystickController>()
      .Static("instance", &JoystickController::instance)
      .Field("joystick", &JoystickController::joystick)
      .Field("magnitude", &JoystickController::magnitude)
      .Field("direction", &JoystickController::direction)
      .Field("pc", &JoystickController::pc)
      .Method<&JoystickController::ControlPlayer>("ControlPlayer");
}

}  // namespace cb::game
