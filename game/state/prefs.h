// The settings store as the game's components reach it: the service the front end provides
// (World::Provide<SettingsStore>). Every component that saves progress goes through here, so a
// world without a store is caught at the first read or write, and a write the file refused is
// said in the log instead of being lost without a word.
#pragma once

#include <string_view>

#include "platform/core/component.h"
#include "platform/store/settings_store.h"

namespace cb::game {

// The kind of every key the game keeps: the four upgrade values ("playerSpeed", "SleepTime",
// "stoneCrushSpeed", "workStamina") are floats, every other key is an int. Front ends give it to
// SettingsStore::Open, so a save holding a key of the other kind is refused as damaged.
SettingKind SaveKindOf(std::string_view key);

// The world's store; asserts that the front end provided one.
SettingsStore& Prefs(const Component& c);

// Writes and logs the store's message if the write did not reach the file.
void SavePrefInt(const Component& c, std::string_view key, int value);

}  // namespace cb::game
