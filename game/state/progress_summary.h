// A few plain lines on how far a game has come: the balance, what was bought, the hires and
// upgrades, and the tutorial's objectives reached. For people reading a headless run's end (the
// runner's --summary, scripts/play --headless); nothing in the game reads it.
#pragma once

#include <string>

namespace cb {
class SettingsStore;
}  // namespace cb

namespace cb::game {

// Reads the running scene's managers (those that are missing are left out) and the save.
std::string ProgressSummary(const SettingsStore& store);

}  // namespace cb::game
