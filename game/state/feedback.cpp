/*
 * Passes pulses and sounds on to the world's haptics and sound services, looked up anew at each
 * call. Pulses first pass the player's setting in Motor; sounds are not filtered here.
 */
#include "game/state/feedback.h"

#include "game/state/game_settings.h"
#include "platform/services/haptics.h"
#include "platform/store/settings_store.h"

namespace cb::game {

namespace {

// Returns null, meaning no pulse, when the setting is 0 or there is no service. A missing store or
// key counts as on.
Haptics* Motor(const World& world) {
  const SettingsStore* store = world.Find<SettingsStore>();
  if (store != nullptr && store->GetInt(GameSettings::kHapticsKey, 1) == 0) return nullptr;
  return world.Find<Haptics>();
}

}  // namespace

void LightPulse(const World& world) {
  if (Haptics* haptics = Motor(world)) haptics->LightImpact();
}

void SoftPulse(const World& world) {
  if (Haptics* haptics = Motor(world)) haptics->SoftImpact();
}

void PlaySound(const World& world, std::string_view name) {
  if (Sound* sound = world.Find<Sound>()) sound->Play(name);
}

void StartLoop(const World& world, std::string_view name, SoundGroup group) {
  if (Sound* sound = world.Find<Sound>()) sound->StartLoop(name, group);
}

void StopLoop(const World& world, std::string_view name) {
  if (Sound* sound = world.Find<Sound>()) sound->StopLoop(name);
}

}  // namespace cb::game
