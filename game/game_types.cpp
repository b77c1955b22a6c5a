/*
 * Registers the game's component types by calling each folder's function in turn.
 */
#include "game/game_types.h"

namespace cb::game {

void RegisterGameTypes() {
  RegisterStateTypes();
  RegisterPlayerTypes();
  RegisterInmatesTypes();
  RegisterEconomyTypes();
  RegisterTutorialTypes();
  RegisterAssistantsTypes();
}

}  // namespace cb::game
