/*
 * Answers "audio:" and "haptics:" paths from the recording services found in the world. The prefix
 * picks the service and the rest picks the value. Reading does not report unknown names, so a path
 * has to pass CheckServicePath before it is handed to ReadServicePath.
 */
#include "app/sim/service_paths.h"

#include "platform/services/haptics.h"
#include "platform/services/sound.h"

namespace cb::sim {

namespace {

constexpr std::string_view kAudio = "audio:";
constexpr std::string_view kHaptics = "haptics:";
constexpr std::string_view kCountOf = "audio:count:";

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of reading past it.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

meta::Value Count(size_t n) {
  return meta::Value::Int(static_cast<int64_t>(n));
}

// Expects a checked path: whatever matches no earlier case is answered with the list of running
// loops.
meta::Value ReadAudio(const RecordingSound& sound, std::string_view text) {
  if (text == "audio:count") return Count(sound.played().size());
  if (StartsWith(text, kCountOf)) return Count(sound.Count(text.substr(kCountOf.size())));
  meta::Value list = meta::Value::MakeList();
  if (text == "audio:played") {
    for (const std::string& name : sound.played()) list.Push(meta::Value::String(name));
  } else {
    sound.ForEachLoop(
        [&](std::string_view name) { list.Push(meta::Value::String(std::string(name))); });
  }
  return list;
}

meta::Value ReadHaptics(const RecordingHaptics& haptics, std::string_view text) {
  if (text == "haptics:light") return Count(haptics.Count(HapticImpact::Light));
  if (text == "haptics:soft") return Count(haptics.Count(HapticImpact::Soft));
  // The remaining checked path is "haptics:count", which takes both strengths together.
  return Count(haptics.impacts().size());
}

}  // namespace

bool IsServicePath(std::string_view text) {
  return StartsWith(text, kAudio) || StartsWith(text, kHaptics);
}

std::string CheckServicePath(std::string_view text) {
  if (text == "audio:played" || text == "audio:count" || text == "audio:looping" ||
      text == "haptics:count" || text == "haptics:light" || text == "haptics:soft")
    return {};
  // The name must not be empty: "audio:count:" alone is refused, but a name that was not played is
  // accepted here.
  if (StartsWith(text, kCountOf) && text.size() > kCountOf.size()) return {};
  return "unknown service value '" + std::string(text) +
         "' (audio:played, audio:count, audio:count:NAME, audio:looping, haptics:count, "
         "haptics:light, haptics:soft)";
}

meta::Value ReadServicePath(const World& world, std::string_view text) {
  if (StartsWith(text, kAudio)) {
    const RecordingSound* sound = world.Find<RecordingSound>();
    return sound != nullptr ? ReadAudio(*sound, text) : meta::Value();
  }
  const RecordingHaptics* haptics = world.Find<RecordingHaptics>();
  return haptics != nullptr ? ReadHaptics(*haptics, text) : meta::Value();
}

}  // namespace cb::sim
