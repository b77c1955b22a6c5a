// Reading and writing the values a timeline names (field paths and prefs:KEY), and comparing
// what a timeline expects with what it got.
#pragma once

#include <string>

#include "app/sim/timeline.h"
#include "platform/core/world.h"
#include "platform/meta/value.h"
#include "platform/store/settings_store.h"

namespace cb::sim {

enum class ReadResult : uint8_t {
  Ok,
  Missing,  // the object or its component is not there (now): the value reads as null
  Bad,      // the path names nothing the type has: bad input
};

ReadResult ReadValue(World& world, SettingsStore& store, const ValuePath& path, meta::Value& out,
                     std::string& error);
bool WriteValue(World& world, SettingsStore& store, const ValuePath& path, const meta::Value& v,
                std::string& error);

// Equal, with floats within a small tolerance (1e-4, relative above 1) so that an expectation
// written as 0.3 matches a float field's 0.3 however it was computed.
bool Matches(const meta::Value& wanted, const meta::Value& got);

}  // namespace cb::sim
