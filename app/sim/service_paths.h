// The runner's read-only view of what the game played and pulsed, for dumps and expectations:
//   audio:played        every sound that was to be heard (plays and loop starts), in order
//   audio:count         how many that is
//   audio:count:NAME    how many of them were NAME
//   audio:looping       the loops running now
//   haptics:count       haptic pulses, of both strengths
//   haptics:light, haptics:soft   pulses of one strength
// They read the recording services the runner hands the world (RecordingSound,
// RecordingHaptics); the counts go on across restarts, as the runner's clock does.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/world.h"
#include "platform/meta/value.h"

namespace cb::sim {

// A service path ("audio:..." or "haptics:..."), by its prefix.
bool IsServicePath(std::string_view text);
// Empty when `text` names a value above; else why not, for the loader to report.
std::string CheckServicePath(std::string_view text);
// The value now; null when the world has no recording service to read.
meta::Value ReadServicePath(const World& world, std::string_view text);

}  // namespace cb::sim
