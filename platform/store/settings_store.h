// The settings store: the game's saved progress, ints and floats by key, in one SQLite file.
//
// For: everything the game remembers between runs (cash, unlock flags, upgrades, tutorial
// flags), and the tables that other services keep in the same save file (through database()).
// Not for: large data, lists or strings; several processes using one file at the same time.
//
// What it does implicitly:
//   - Open reads every setting into memory; reads never touch the file and never allocate.
//   - Every write is one SQLite transaction on a WAL journal with synchronous=FULL: when the call
//     returns true, the value survives a crash or a power cut. Writes do allocate and do I/O.
//   - A file that is not a database, is damaged, belongs to another program or was written by a
//     newer build is refused with a message naming it; such a file is never modified, not even a
//     byte of its header.
// Kinds: ints and floats share one key space, and a key holds one kind at a time, the kind of its
// latest write. Reading a key as the other kind gives the default; HasKey is true for either.
// Limits: one thread; keys are any strings (case-sensitive); floats must not be NaN.
#pragma once

#include <memory>
#include <optional>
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
  static StoreOpenResult Open(std::string_view path);
  // Opens DefaultPath(), creating its folder first.
  static StoreOpenResult OpenDefault();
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

  // Writes: durable on return when true. False when the file refused the write (disk full, I/O
  // error); then nothing changed, in memory or on disk, and lastError() says why.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  // Writes every entry of `batch` in one transaction: all of them or, on failure, none (and the
  // values read back stay as they were).
  bool Apply(const StoreBatch& batch);
  // Removes every key that does not start with `keepPrefix`, in one transaction: all of them or,
  // on failure, none. For a new game that keeps the player's own settings. Allocates and does I/O.
  bool RemoveAllExcept(std::string_view keepPrefix);

  // The latest failed write; kind None if there was none.
  const StoreError& lastError() const;
  const std::string& path() const;
  // The save file's connection, for services that keep their own tables in it. Lifetime: that
  // of this store (it survives moving the store, not closing it). Never write the settings table
  // through it: the store would not see the change.
  SqlDatabase& database();

  // Flushes the journal into the file and closes it. The store is unusable afterwards; the
  // destructor does the same.
  void Close();
  bool isOpen() const { return state_ != nullptr; }

  // The inside, shared by the two source files (store_state.h); not for callers.
  struct State;

 private:
  explicit SettingsStore(std::unique_ptr<State> state);
  bool Write(std::string_view key, StoredValue value);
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
