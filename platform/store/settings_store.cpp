// Reading and writing settings; opening and checking the file is in store_open.cpp.
#include "platform/store/settings_store.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "platform/store/data_path.h"
#include "platform/store/store_failure.h"
#include "platform/store/store_state.h"

namespace cb {

namespace {

// Sets all three parameters each time, so the reused statement carries nothing over from the row
// before. The kind is stored as its enum number: renumbering SettingKind would change what
// existing saves mean.
void BindSetting(SqlStatement& upsert, std::string_view key, const StoredValue& value) {
  upsert.BindText(1, key).BindInt(2, static_cast<int64_t>(value.kind));
  if (value.kind == SettingKind::Int) {
    upsert.BindInt(3, value.intValue);
  } else {
    upsert.BindDouble(3, value.floatValue);
  }
}

// Looks the key up first because emplace would leave an existing value as it is; a std::string is
// built only for a new key.
void CacheSetting(SettingsCache& cache, std::string_view key, const StoredValue& value) {
  if (auto it = cache.find(key); it != cache.end()) {
    it->second = value;
  } else {
    cache.emplace(std::string(key), value);
  }
}

// written is the kind the caller tried to store, so the message names the other one as what the
// key holds.
StoreError WrongKind(const std::string& path, std::string_view key, SettingKind written,
                     const std::string& outcome) {
  return {StoreErrorKind::WrongKind, path,
          "\"" + std::string(key) + "\" holds " +
              (written == SettingKind::Int ? "floats, not ints" : "ints, not floats") + "; " +
              outcome + " to \"" + path + "\"."};
}

}  // namespace

SettingsStore::SettingsStore(std::unique_ptr<State> state) : state_(std::move(state)) {}
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() {
  Close();
}

std::string SettingsStore::DefaultPath() {
  return DefaultSavePath();
}

// Reads go to the cache alone, never to the database, so a value whose write was refused by Write
// is found here too. The pointer leads into the cache and must not be kept past a removal or
// Close.
const StoredValue* SettingsStore::Find(std::string_view key) const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  const auto it = state_->cache.find(key);
  return it != state_->cache.end() ? &it->second : nullptr;
}

void SettingsStore::ForEach(
    const std::function<void(std::string_view key, const StoredValue& value)>& visit) const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  for (const auto& [key, value] : state_->cache) visit(key, value);
}

// A setting of the other kind counts as missing: a stored float 2.0 gives def, not 2.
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
  assert(std::isfinite(value) && "only finite floats can be stored as settings");
  return Write(key, StoredValue::Float(value));
}

// Writes the unsaved settings and then the entries, all or nothing. The order matters when a key
// is in both: with 3 unsaved and 5 in entries, the file ends with 5. Cache and unsaved are left
// alone here; the callers update them once they know the outcome.
bool SettingsStore::Commit(std::span<const StoreBatch::Entry> entries) {
  State& s = *state_;
  // The common case, nothing unsaved and one value, needs no explicit transaction.
  if (s.unsaved.empty() && entries.size() == 1) {
    BindSetting(s.upsert, entries[0].key, entries[0].value);
    return s.upsert.Run();
  }
  bool written = s.begin.Run();
  for (auto it = s.unsaved.begin(); written && it != s.unsaved.end(); ++it) {
    BindSetting(s.upsert, it->first, it->second);
    written = s.upsert.Run();
  }
  for (size_t i = 0; written && i < entries.size(); ++i) {
    BindSetting(s.upsert, entries[i].key, entries[i].value);
    written = s.upsert.Run();
  }
  written = written && s.commit.Run();
  // A failed COMMIT may or may not have ended the transaction already.
  if (!written && s.db.InTransaction()) s.rollback.Run();
  return written;
}

// Replaces lastError as a whole, so callers add their sentence about what became of the values
// afterwards. failing stays set until a later write succeeds.
void SettingsStore::NoteRefusal(std::string what) {
  State& s = *state_;
  const StoreErrorKind kind = KindOfFailure(s.db.ErrorCode(), StoreErrorKind::WriteFailed);
  s.failing = true;
  s.lastError = {kind, s.path,
                 "could not save " + what + " to \"" + s.path +
                     "\": " + std::string(CauseOf(kind)) + " (" + std::string(s.db.ErrorMessage()) +
                     "). " + std::string(AdviceFor(kind))};
}

// A value of the wrong kind is turned away with nothing changed but lastError; without a kinds
// function any kind is taken. When the database refuses, the value still enters the cache and the
// unsaved list, so false does not mean that the getters return the old value. A later successful
// Commit writes the whole list, which is why it can be cleared.
bool SettingsStore::Write(std::string_view key, StoredValue value) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  if (s.kinds != nullptr && s.kinds(key) != value.kind) {
    s.lastError = WrongKind(s.path, key, value.kind, "nothing was written");
    return false;
  }
  const StoreBatch::Entry entry{std::string(key), value};
  if (!Commit({&entry, 1})) {
    NoteRefusal("\"" + entry.key + "\"");
    s.lastError.message += " It is kept and saved with the next change.";
    CacheSetting(s.cache, key, value);
    CacheSetting(s.unsaved, key, value);
    return false;
  }
  CacheSetting(s.cache, key, value);
  s.unsaved.clear();
  s.failing = false;
  return true;
}

// All kinds are checked before the first write, so one bad entry stops the whole batch. Unlike
// Write, a refused batch is neither cached nor queued: the getters keep the old values, and the
// caller has to apply it again.
bool SettingsStore::Apply(const StoreBatch& batch) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  for (const StoreBatch::Entry& entry : batch.entries()) {
    if (s.kinds != nullptr && s.kinds(entry.key) != entry.value.kind) {
      s.lastError = WrongKind(
          s.path, entry.key, entry.value.kind,
          "none of the " + std::to_string(batch.entries().size()) + " settings was written");
      return false;
    }
  }
  // An empty batch still goes on when something is unsaved, which gives those settings another
  // try.
  if (batch.empty() && s.unsaved.empty()) return true;
  if (!Commit(batch.entries())) {
    NoteRefusal(std::to_string(batch.entries().size()) + " settings together");
    s.lastError.message += " None was changed.";
    return false;
  }
  for (const StoreBatch::Entry& entry : batch.entries())
    CacheSetting(s.cache, entry.key, entry.value);
  s.unsaved.clear();
  s.failing = false;
  return true;
}

bool SettingsStore::Flush() {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  if (s.unsaved.empty()) return true;
  if (!Commit({})) {
    NoteRefusal("the settings still unsaved (" + std::to_string(s.unsaved.size()) + ")");
    s.lastError.message += " They are lost when the game closes now.";
    return false;
  }
  s.unsaved.clear();
  s.failing = false;
  return true;
}

bool SettingsStore::writeFailing() const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->failing;
}

size_t SettingsStore::unsavedCount() const {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->unsaved.size();
}

// The deletion and the rescue of unsaved settings share one transaction, and the cache is trimmed
// only after the commit. With the prefix "opt.", "opt.volume" stays and "level" goes. The lambda
// and the SQL condition state the same rule and must change together.
bool SettingsStore::RemoveAllExcept(std::string_view keepPrefix) {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  State& s = *state_;
  const auto kept = [keepPrefix](std::string_view key) {
    return key.substr(0, keepPrefix.size()) == keepPrefix;
  };
  SqlStatement remove =
      s.db.Prepare("DELETE FROM settings WHERE substr(key, 1, length(?1)) IS NOT ?1");
  bool done = remove.valid() && s.begin.Run() && remove.BindText(1, keepPrefix).Run();
  for (auto it = s.unsaved.begin(); done && it != s.unsaved.end(); ++it) {
    // Unsaved settings outside the prefix are skipped, as writing them would bring back rows just
    // deleted.
    if (!kept(it->first)) continue;
    BindSetting(s.upsert, it->first, it->second);
    done = s.upsert.Run();
  }
  done = done && s.commit.Run();
  if (!done) {
    if (s.db.InTransaction()) s.rollback.Run();
    NoteRefusal("the removal of the saved progress");
    s.lastError.message += " Nothing was removed.";
    return false;
  }
  std::erase_if(s.cache, [&](const auto& entry) { return !kept(entry.first); });
  s.unsaved.clear();
  s.failing = false;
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

// Rows changed through this handle do not reach the cache that the getters read.
SqlDatabase& SettingsStore::database() {
  assert(state_ != nullptr && "settings store used after Close or after being moved from");
  return state_->db;
}

// Tries to save what is unsaved, but ignores the result, and lastError goes away with the state:
// call Flush first to learn of a failure. A second Close, or one on a moved-from store, finds no
// state and does nothing.
void SettingsStore::Close() {
  if (state_ != nullptr) Flush();
  state_.reset();
}

}  // namespace cb
