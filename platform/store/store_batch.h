// Several settings to be written together: SettingsStore::Apply writes all of them or none.
#pragma once

#include <cassert>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/stored_value.h"

namespace cb {

class StoreBatch {
 public:
  struct Entry {
    std::string key;
    StoredValue value;
  };

  // Later entries for the same key win, as separate calls would.
  StoreBatch& SetInt(std::string_view key, int value) {
    entries_.push_back({std::string(key), StoredValue::Int(value)});
    return *this;
  }
  StoreBatch& SetFloat(std::string_view key, float value) {
    assert(std::isfinite(value) && "only finite floats can be stored as settings");
    entries_.push_back({std::string(key), StoredValue::Float(value)});
    return *this;
  }
  void Clear() { entries_.clear(); }

  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace cb
