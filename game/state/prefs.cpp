/*
 * Gives components the world's settings store, names the value kind of each key, and saves ints
 * with failures logged.
 */
#include "game/state/prefs.h"

#include <cassert>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace cb::game {

SettingKind SaveKindOf(std::string_view key) {
  // A new float key must be added here, or it is taken for an int.
  for (std::string_view floatKey : {"playerSpeed", "SleepTime", "stoneCrushSpeed", "workStamina"})
    if (key == floatKey) return SettingKind::Float;
  return SettingKind::Int;
}

SettingsStore& Prefs(const Component& c) {
  SettingsStore* store = c.world().Find<SettingsStore>();
  assert(store != nullptr && "the front end must provide a SettingsStore before the scene starts");
  return *store;
}

// The caller gets no result: a failed write is logged and play goes on.
void SavePrefInt(const Component& c, std::string_view key, int value) {
  SettingsStore& store = Prefs(c);
  if (!store.SetInt(key, value))
    Logf("progress not saved ({}): {}", key, store.lastError().message);
}

}  // namespace cb::game
