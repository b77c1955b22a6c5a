// The inside of a SettingsStore, shared by its reading/writing half and its opening half.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/store/settings_store.h"
#include "platform/store/sql.h"
#include "platform/store/stored_value.h"

namespace cb {

// Lets the cache be searched with a string_view, so that a read allocates nothing.
struct SettingKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};
using SettingsCache = std::unordered_map<std::string, StoredValue, SettingKeyHash, std::equal_to<>>;

struct SettingsStore::State {
  std::string path;
  // Declared before the statements: they are finalised first, then the connection closes.
  SqlDatabase db;
  SqlStatement upsert;
  SqlStatement begin;
  SqlStatement commit;
  SqlStatement rollback;
  SettingsCache cache;    // the settings table, with the unsaved values on top
  SettingsCache unsaved;  // values in `cache` the file refused; retried with every write
  SettingKindRule kinds = nullptr;
  bool failing = false;  // the latest write was refused
  StoreError lastError;
};

}  // namespace cb
