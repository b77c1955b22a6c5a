// What the player hears and feels when something happens: the game's sounds, named by the event,
// and the haptic pulses. Every component plays them through here.
//
// Haptic pulses honour the player's haptics setting (GameSettings, key "settings/haptics"); sound
// honours the sound and music settings through the volumes GameSettings gives the sound service.
// A world without the service (or without a store) is silent and still. Allocates nothing.
#pragma once

#include <string_view>

#include "platform/core/world.h"
#include "platform/services/sound.h"

namespace cb::game {

// The names of the game's sounds; the front end's backend makes one of each.
namespace sounds {
inline constexpr std::string_view kCoin = "coin";          // a cash icon lands on the counter
inline constexpr std::string_view kRegister = "register";  // a purchase completes
inline constexpr std::string_view kChime = "chime";        // an upgrade is bought
inline constexpr std::string_view kFanfare = "fanfare";    // an assistant is hired
inline constexpr std::string_view kPickup = "pickup";      // something lands on a stack
inline constexpr std::string_view kDrop = "drop";          // something leaves the guard's stack
inline constexpr std::string_view kThud = "thud";          // a stone is picked from the mine
inline constexpr std::string_view kGrinder = "grinder";    // loop: the grinder works
inline constexpr std::string_view kDoor = "door";          // a cell door opens or shuts
inline constexpr std::string_view kHorn = "horn";          // the bus arrives at the gate
inline constexpr std::string_view kEngine = "engine";      // the bus drives in or off
inline constexpr std::string_view kSiren = "siren";        // loop: the red alert
inline constexpr std::string_view kPunch = "punch";        // a fight is broken up
inline constexpr std::string_view kStep = "step";          // the guard's footstep
inline constexpr std::string_view kClick = "click";        // a HUD button (played by the engine)
inline constexpr std::string_view kMusic = "music";        // loop, music group: the background
}  // namespace sounds

void LightPulse(const World& world);
void SoftPulse(const World& world);

void PlaySound(const World& world, std::string_view name);
void StartLoop(const World& world, std::string_view name, SoundGroup group = SoundGroup::Effects);
void StopLoop(const World& world, std::string_view name);

}  // namespace cb::game
