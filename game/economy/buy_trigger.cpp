#include "game/economy/buy_trigger.h"

namespace cb::game {

void BuyTrigger::UnlockFunc() {}

}  // namespace cb::game
