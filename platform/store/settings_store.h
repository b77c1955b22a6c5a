// The settings store: the game's saved progress, ints and floats by key, in one SQLite file.
//
// For: everything the game remembers between runs (cash, unlock flags, upgrades, tutorial
// flags), and the tables that other services keep in the same save file (through database()).
// Not for: large data, lists or strings; several processes (or two stores) using one file.
//
// What it does implicitly:
//   - One store per file: the open store holds SQLite's exclusive lock on it until it closes, so
//     a second Open of the same file, from this process or another, is refused (InUse) at once.
//   - Open reads every setting into memory; reads never touch the file and never allocate.
//   - Every write is one SQLite transaction on a WAL journal with synchronous=FULL: when the call
//     returns true, the value survives a crash or a power cut. Writes do allocate and do I/O.
//   - A single write the file refused (a full disk) is kept in memory, read back as written, and
//     retried with every later write and at Close; writeFailing() tells while writes fail.
//   - A file that is not a database, is damaged, holds a value that is no finite number or a key
//     of the wrong kind, belongs to another program or was written by a newer build is refused
//     with a message naming it; such a file is never modified, not even a byte of its header, and
//     nothing is left beside it (no journal, no shared-memory file).
// Kinds: ints and floats share one key space, and a key holds one kind at a time, the kind of its
// latest write. Reading a key as the other kind gives the default; HasKey is true for either.
// With a SettingKindRule, each key has one kind for good: a file holding the other kind is
// damaged and a write of the other kind is refused (WrongKind).
// Limits: one thread; keys are any strings (case-sensitive); floats must be finite.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/store/sql.h"
#include "platform/store/store_batch.h"
#include "platform/store/store_error.h"
#include "platform/store/stored_value.h"

namespace cb {

struct StoreOpenResult;

class SettingsStore {
 public:
  // Opens the save at `path`, creating an empty one if no file is there (the folder must exist).
  // `kinds`, when given, is the kind each key must hold (see SettingKindRule).
  static StoreOpenResult Open(std::string_view path, SettingKindRule kinds = nullptr);
  // Opens DefaultPath(), creating its folder first.
  static StoreOpenResult OpenDefault(SettingKindRule kinds = nullptr);
  // $XDG_DATA_HOME/cellblock/save.db, else $HOME/.local/share/cellblock/save.db; empty if the
  // environment names neither.
  static std::string DefaultPath();

  SettingsStore(SettingsStore&&) noexcept;
  SettingsStore& operator=(SettingsStore&&) noexcept;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  ~SettingsStore();

  // Reads: from memory, no allocation. `def` when the key is absent or holds the other kind.
  int GetInt(std::string_view key, int def) const;
  float GetFloat(std::string_view key, float def) const;
  bool HasKey(std::string_view key) const;
  // The kind the key holds; nothing when absent. For tools that show values as they are.
  std::optional<SettingKind> KindOf(std::string_view key) const;
  // Every setting, in no particular order (the state hash sums them). Allocates nothing.
  void ForEach(
      const std::function<void(std::string_view key, const StoredValue& value)>& visit) const;

  // Writes: durable on return when true, together with every value still unsaved. False when the
  // file refused the write (disk full, lock lost, I/O error; lastError() says which): the value
  // is then kept in memory as unsaved, read back as written, and retried with the next write.
  // A write of the kind the rule does not give the key is refused (WrongKind) and kept nowhere.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);  // [Limit: finite]
  // Writes every entry of `batch` and every unsaved value in one transaction: all of them or, on
  // failure, none. A refused batch is not kept (the caller undoes what it stood for): the values
  // read back stay as they were.
  bool Apply(const StoreBatch& batch);
  // Writes the unsaved values again; true when none is left (Close does it too).
  bool Flush();
  // Removes every key that does not start with `keepPrefix` (unsaved ones included) and writes the
  // kept unsaved values, in one transaction: all of it or, on failure, nothing. For a new game
  // that keeps the player's own settings. Allocates and does I/O.
  bool RemoveAllExcept(std::string_view keepPrefix);

  // True from a write the file refused until a write succeeds again.
  bool writeFailing() const;
  // Values written but not yet in the file.
  size_t unsavedCount() const;
  // The latest failed write; kind None if there was none.
  const StoreError& lastError() const;
  const std::string& path() const;
  // The save file's connection, for services that keep their own tables in it. Lifetime: that
  // of this store (it survives moving the store, not closing it). Never write the settings table
  // through it: the store would not see the change.
  SqlDatabase& database();

  // Tries the unsaved values once more, flushes the journal into the file and closes it. The store
  // is unusable afterwards; the destructor does the same.
  void Close();
  bool isOpen() const { return state_ != nullptr; }

  // The inside, shared by the two source files (store_state.h); not for callers.
  struct State;

 private:
  explicit SettingsStore(std::unique_ptr<State> state);
  bool Write(std::string_view key, StoredValue value);
  // One transaction of the unsaved values and `entries`; false (rolled back) on failure.
  bool Commit(std::span<const StoreBatch::Entry> entries);
  void NoteRefusal(std::string what);
  const StoredValue* Find(std::string_view key) const;

  std::unique_ptr<State> state_;
};

// What Open gives back: a store, or why there is none.
struct StoreOpenResult {
  std::optional<SettingsStore> store;
  StoreError error;  // kind None when `store` is set

  explicit operator bool() const { return store.has_value(); }
};

}  // namespace cb
