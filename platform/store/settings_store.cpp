// Reading and writing settings; opening and checking the file is in store_open.cpp.
#include "platform/store/settings_store.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "platform/store/data_path.h"
#include "platform/store/store_state.h"

namespace cb {

namespace {

void BindSetting(SqlStatement& upsert, std::string_view key, const StoredValue& value) {
  upsert.BindText(1, key).BindInt(2, static_cast<int64_t>(value.kind));
  if (value.kind == SettingKind::Int) {
    upsert.BindInt(3, value.intValue);
  } else {
    upsert.BindDouble(3, value.floatValue);
  }
}

void CacheSetting(SettingsCache& cache, std::string_view key, const StoredValue& value) {
  if (auto it = cache.find(key); it != cache.end()) {
    it->second = value;
  } else {
    cache.emplace(std::string(key), value);
  }
}

}  // namespace

SettingsStore::SettingsStore(std::unique_ptr<State> state) : state_(std::move(state)) {}
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

std::string SettingsStore::DefaultPath() {
  return DefaultSavePath();
}

const StoredValue* SettingsStore::Find(std::string_view key) const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  const auto it = state_->cache.find(key);
  return it != state_->cache.end() ? &it->second : nullptr;
}

int SettingsStore::GetInt(std::string_view key, int def) const {
  const StoredValue* value = Find(key);
  return value != nullptr && value->kind == SettingKind::Int ? value->intValue : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
  const StoredValue* value = Find(key);
  return value != nullptr && value->kind == SettingKind::Float ? value->floatValue : def;
}

bool SettingsStore::HasKey(std::string_view key) const {
  return Find(key) != nullptr;
}

std::optional<SettingKind> SettingsStore::KindOf(std::string_view key) const {
  const StoredValue* value = Find(key);
  return value != nullptr ? std::optional<SettingKind>(value->kind) : std::nullopt;
}

bool SettingsStore::SetInt(std::string_view key, int value) {
  return Write(key, StoredValue::Int(value));
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
  assert(!std::isnan(value) && "NaN cannot be stored as a setting");
  return Write(key, StoredValue::Float(value));
}

bool SettingsStore::Write(std::string_view key, StoredValue value) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  BindSetting(s.upsert, key, value);
  if (!s.upsert.Run()) {
    s.lastError = {StoreErrorKind::WriteFailed, s.path,
                   "could not save \"" + std::string(key) + "\" to \"" + s.path + "\" (" +
                       std::string(s.db.ErrorMessage()) +
                       "); nothing was changed. Free some disk space or check the disk."};
    return false;
  }
  CacheSetting(s.cache, key, value);
  return true;
}

bool SettingsStore::Apply(const StoreBatch& batch) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  if (batch.empty()) return true;
  State& s = *state_;
  bool written = s.begin.Run();
  for (size_t i = 0; written && i < batch.entries().size(); ++i) {
    const StoreBatch::Entry& entry = batch.entries()[i];
    BindSetting(s.upsert, entry.key, entry.value);
    written = s.upsert.Run();
  }
  written = written && s.commit.Run();
  if (!written) {
    s.lastError = {StoreErrorKind::WriteFailed, s.path,
                   "could not save " + std::to_string(batch.entries().size()) +
                       " settings together to \"" + s.path + "\" (" +
                       std::string(s.db.ErrorMessage()) +
                       "); none was changed. Free some disk space or check the disk."};
    // A failed COMMIT may or may not have ended the transaction already.
    if (s.db.InTransaction()) s.rollback.Run();
    return false;
  }
  for (const StoreBatch::Entry& entry : batch.entries())
    CacheSetting(s.cache, entry.key, entry.value);
  return true;
}

bool SettingsStore::RemoveAllExcept(std::string_view keepPrefix) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  // One statement is one transaction in SQLite: every row goes, or none does.
  SqlStatement remove =
      s.db.Prepare("DELETE FROM settings WHERE substr(key, 1, length(?1)) IS NOT ?1");
  if (!remove.valid() || !remove.BindText(1, keepPrefix).Run()) {
    s.lastError = {StoreErrorKind::WriteFailed, s.path,
                   "could not remove the saved progress from \"" + s.path + "\" (" +
                       std::string(s.db.ErrorMessage()) + "); nothing was removed."};
    return false;
  }
  for (auto it = s.cache.begin(); it != s.cache.end();) {
    if (std::string_view(it->first).substr(0, keepPrefix.size()) == keepPrefix)
      ++it;
    else
      it = s.cache.erase(it);
  }
  return true;
}

const StoreError& SettingsStore::lastError() const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->lastError;
}

const std::string& SettingsStore::path() const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->path;
}

SqlDatabase& SettingsStore::database() {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->db;
}

void SettingsStore::Close() {
  state_.reset();
}

}  // namespace cb
