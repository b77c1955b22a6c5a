#include "game/game_types.h"
#include "platform/meta/meta.h"

namespace cb::game {

// The three assistants register here, each in its own block.
void RegisterAssistantsTypes() {}

}  // namespace cb::game
