// One setting as the store keeps it: an int or a float, never both.
#pragma once

#include <cstdint>
#include <string_view>

namespace cb {

// The numbers are what the file's `kind` column holds; they must not change.
enum class SettingKind : uint8_t { Int = 1, Float = 2 };

// The kind a program keeps under each key (the game's is game::SaveKindOf). Given to
// SettingsStore::Open, it makes a key stored with the other kind a damaged save, and a write of
// the other kind a refused one. Must be a pure function of the key.
using SettingKindRule = SettingKind (*)(std::string_view key);

struct StoredValue {
  SettingKind kind = SettingKind::Int;
  int32_t intValue = 0;  // meaningful when kind is Int
  float floatValue = 0;  // meaningful when kind is Float

  static StoredValue Int(int32_t value) { return {SettingKind::Int, value, 0.0f}; }
  static StoredValue Float(float value) { return {SettingKind::Float, 0, value}; }
};

}  // namespace cb
