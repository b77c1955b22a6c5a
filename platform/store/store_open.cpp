// Opening the save file: check it without writing a byte, load it, then make it ready to write.
//
// The order matters. Until the file has passed every check, nothing may write to it: not the
// WAL switch (it rewrites the header), not the schema, not a checkpoint when the connection
// closes (SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE stays on until the file is accepted).
#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/store/data_path.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_failure.h"
#include "platform/store/store_state.h"

namespace cb {

namespace {

// "CBLK" in the header's application-id field marks a file as ours.
constexpr int64_t kApplicationId = 0x43424C4B;
// The save format this build writes and the newest it reads.
constexpr int64_t kSchemaVersion = 1;

// Creates the settings table and stamps the file; runs only on a file with nothing in it.
// The two numbers are kApplicationId and kSchemaVersion.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE settings ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  kind INTEGER NOT NULL CHECK (kind IN (1, 2)),"
    "  value NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1128418379;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1128418379 && kSchemaVersion == 1,
              "kCreateSchema spells out the application id and the save format");

constexpr const char* kUpsert =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

const char* const kLeftAsIs = " It was left as it is; ";

StoreError Refusal(StoreErrorKind kind, const std::string& path, std::string message) {
  return {kind, path, std::move(message)};
}

StoreError CannotOpen(const std::string& path, std::string_view why) {
  return Refusal(StoreErrorKind::CannotOpen, path,
                 "cannot open the save file \"" + path + "\" (" + std::string(why) +
                     "). Check that you may read and write it and its folder.");
}

StoreError ReadOnly(const std::string& path, std::string_view why) {
  return Refusal(StoreErrorKind::ReadOnly, path,
                 "the save file \"" + path + "\" is read-only (" + std::string(why) + ")." +
                     kLeftAsIs + "check that you may write the file and its folder.");
}

StoreError Damaged(const std::string& path, std::string_view detail) {
  return Refusal(StoreErrorKind::Damaged, path,
                 "the save file \"" + path + "\" is damaged (" + std::string(detail) + ")." +
                     kLeftAsIs + "restore it from a backup, or move it away to start a new save.");
}

// Names what went wrong when the file could not even be read, or made ready for writing.
StoreError ReadFailure(const std::string& path, const SqlDatabase& db) {
  const std::string detail(db.ErrorMessage());
  switch (KindOfFailure(db.ErrorCode(), StoreErrorKind::CannotOpen)) {
    case StoreErrorKind::NotADatabase:
      return Refusal(StoreErrorKind::NotADatabase, path,
                     "\"" + path + "\" is not a Cellblock save file (" + detail + ")." + kLeftAsIs +
                         "move it away or delete it to start a new save, or give another file.");
    case StoreErrorKind::Damaged:
      return Damaged(path, detail);
    case StoreErrorKind::InUse:
      return Refusal(StoreErrorKind::InUse, path,
                     "the save file \"" + path +
                         "\" is in use: another copy of Cellblock is running with it (" + detail +
                         "). " + std::string(AdviceFor(StoreErrorKind::InUse)));
    case StoreErrorKind::DiskFull:
      return Refusal(StoreErrorKind::DiskFull, path,
                     "cannot open the save file \"" + path + "\": the disk is full (" + detail +
                         "). " + std::string(AdviceFor(StoreErrorKind::DiskFull)));
    case StoreErrorKind::ReadOnly:
      return ReadOnly(path, detail);
    default:
      return CannotOpen(path, detail);
  }
}

std::optional<StoreError> CheckPath(const std::string& path) {
  // SQLite would take "" for a temporary database and lose every write at exit.
  if (path.empty()) {
    return Refusal(StoreErrorKind::CannotOpen, path,
                   "the save file path \"\" is empty. Give the path of a file.");
  }
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) {
    return Refusal(StoreErrorKind::CannotOpen, path,
                   "\"" + path + "\" is a folder, not a save file. Give the path of a file.");
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    return Refusal(StoreErrorKind::MissingFolder, path,
                   "the folder of the save file \"" + path + "\" (\"" + folder.string() +
                       "\") does not exist. Create the folder or give another path.");
  }
  // A pipe or a device would hang the open or take the writes somewhere else.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return Refusal(StoreErrorKind::CannotOpen, path,
                   "\"" + path + "\" is not an ordinary file. Give the path of a file.");
  }
  return std::nullopt;
}

// What the header and the schema say about the file.
struct FileStamp {
  int64_t applicationId = 0;
  int64_t version = 0;
  int64_t objects = 0;  // tables, indexes, triggers of any program
};

std::optional<StoreError> ReadStamp(const std::string& path, SqlDatabase& db, FileStamp& stamp) {
  const auto applicationId = db.QueryInt("PRAGMA application_id");
  const auto version = applicationId ? db.QueryInt("PRAGMA user_version") : std::nullopt;
  const auto objects = version ? db.QueryInt("SELECT count(*) FROM sqlite_schema") : std::nullopt;
  if (!objects) return ReadFailure(path, db);
  stamp = {*applicationId, *version, *objects};
  return std::nullopt;
}

// Accepts a save of ours in a format this build reads, or a file with nothing in it at all.
std::optional<StoreError> CheckStamp(const std::string& path, const FileStamp& stamp) {
  if (stamp.applicationId != kApplicationId) {
    if (stamp.applicationId == 0 && stamp.version == 0 && stamp.objects == 0) return std::nullopt;
    return Refusal(StoreErrorKind::ForeignFile, path,
                   "\"" + path + "\" is a database of another program, not a Cellblock save." +
                       kLeftAsIs + "give another file.");
  }
  if (stamp.version > kSchemaVersion) {
    return Refusal(StoreErrorKind::NewerFormat, path,
                   "the save file \"" + path + "\" was written by a newer version of Cellblock " +
                       "(save format " + std::to_string(stamp.version) + ", this version reads " +
                       "up to " + std::to_string(kSchemaVersion) + ")." + kLeftAsIs +
                       "open it with a newer version, or give another file.");
  }
  if (stamp.version < 1) return Damaged(path, "it has no save format number");
  return std::nullopt;
}

std::optional<StoreError> CheckIntegrity(const std::string& path, SqlDatabase& db) {
  const auto verdict = db.QueryText("PRAGMA quick_check");
  if (!verdict) return ReadFailure(path, db);
  if (*verdict != "ok") return Damaged(path, *verdict);
  return std::nullopt;
}

// Reads one row's value as the kind the row claims; nothing when the two disagree or the value
// is no number the game can use (a float that is NaN, infinite or past a float's range).
std::optional<StoredValue> ReadValue(const SqlStatement& rows) {
  const int64_t kind = rows.ColumnInt(1);
  if (kind == static_cast<int64_t>(SettingKind::Int) && rows.ColumnIsInt(2)) {
    const int64_t value = rows.ColumnInt(2);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return StoredValue::Int(static_cast<int32_t>(value));
  }
  if (kind == static_cast<int64_t>(SettingKind::Float) &&
      (rows.ColumnIsFloat(2) || rows.ColumnIsInt(2))) {
    const double value = rows.ColumnDouble(2);
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return std::nullopt;
    return StoredValue::Float(static_cast<float>(value));
  }
  return std::nullopt;
}

const char* KindName(SettingKind kind) {
  return kind == SettingKind::Int ? "an int" : "a float";
}

std::optional<StoreError> LoadSettings(SettingsStore::State& s) {
  SqlStatement rows = s.db.Prepare("SELECT key, kind, value FROM settings");
  if (!rows.valid()) return Damaged(s.path, s.db.ErrorMessage());
  StepResult step = rows.Step();
  for (; step == StepResult::Row; step = rows.Step()) {
    const std::string key(rows.ColumnText(0));
    const std::optional<StoredValue> value = ReadValue(rows);
    if (!value) {
      return Damaged(s.path, "the setting \"" + key + "\" holds neither an int nor a finite float");
    }
    if (s.kinds != nullptr && s.kinds(key) != value->kind) {
      return Damaged(s.path, "the setting \"" + key + "\" holds " + KindName(value->kind) +
                                 " where the game keeps " + KindName(s.kinds(key)));
    }
    s.cache.emplace(key, *value);
  }
  if (step == StepResult::Error) return ReadFailure(s.path, s.db);
  return std::nullopt;
}

// The checks, in the order that reads least of a file that may not be ours. `isNew` tells the
// caller that the file holds nothing yet.
std::optional<StoreError> Inspect(SettingsStore::State& s, bool& isNew) {
  FileStamp stamp;
  if (auto refusal = ReadStamp(s.path, s.db, stamp)) return refusal;
  if (auto refusal = CheckStamp(s.path, stamp)) return refusal;
  isNew = stamp.applicationId == 0;
  if (isNew) return std::nullopt;
  if (auto refusal = CheckIntegrity(s.path, s.db)) return refusal;
  return LoadSettings(s);
}

std::optional<StoreError> PrepareForWriting(SettingsStore::State& s, bool isNew) {
  const auto mode = s.db.QueryText("PRAGMA journal_mode = WAL");
  if (!mode) return ReadFailure(s.path, s.db);
  if (*mode != "wal") {
    return CannotOpen(s.path,
                      "it cannot keep a write-ahead journal; the journal mode stayed " + *mode);
  }
  if (!s.db.Exec("PRAGMA synchronous = FULL")) return ReadFailure(s.path, s.db);
  if (isNew && !s.db.Exec(kCreateSchema)) {
    StoreError error = ReadFailure(s.path, s.db);
    if (s.db.InTransaction()) s.db.Exec("ROLLBACK");
    return error;
  }
  // Exclusive locking mode keeps the lock of the first write until the store closes: from here
  // on no other store, in this process or another, can read or write the file.
  if (!s.db.Exec("BEGIN EXCLUSIVE; COMMIT;")) return ReadFailure(s.path, s.db);
  s.upsert = s.db.Prepare(kUpsert);
  s.begin = s.db.Prepare("BEGIN IMMEDIATE");
  s.commit = s.db.Prepare("COMMIT");
  s.rollback = s.db.Prepare("ROLLBACK");
  if (!s.upsert.valid() || !s.begin.valid() || !s.commit.valid() || !s.rollback.valid()) {
    return Damaged(s.path, s.db.ErrorMessage());
  }
  return std::nullopt;
}

// Which of the file and its companions were there before the open, so that a refusal removes
// exactly what the attempt made.
struct FilesBeside {
  explicit FilesBeside(const std::string& path)
      : file(Exists(path)), journal(Exists(path + "-wal")), sharedMemory(Exists(path + "-shm")) {}
  static bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
  }
  bool file, journal, sharedMemory;
};

StoreOpenResult Refused(StoreError error) {
  return {std::nullopt, std::move(error)};
}

// Reading a save whose header says WAL opens (and so creates) its journal. A refused file must be
// left as it was found, so what the attempt created goes, while this connection still holds the
// lock (another running copy's files are never touched: its lock refused us before any read).
StoreOpenResult RefusedAndCleared(SettingsStore::State& s, const FilesBeside& before,
                                  StoreError error) {
  if (error.kind != StoreErrorKind::InUse) {
    std::error_code ignored;
    if (!before.journal) std::filesystem::remove(s.path + "-wal", ignored);
    if (!before.sharedMemory) std::filesystem::remove(s.path + "-shm", ignored);
    if (!before.file) std::filesystem::remove(s.path, ignored);
  }
  s.db = SqlDatabase();
  return Refused(std::move(error));
}

}  // namespace

StoreOpenResult SettingsStore::Open(std::string_view pathView, SettingKindRule kinds) {
  auto state = std::make_unique<State>();
  state->path = std::string(pathView);
  state->kinds = kinds;
  const std::string& path = state->path;
  if (auto refusal = CheckPath(path)) return Refused(std::move(*refusal));

  const FilesBeside before(path);
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  state->db = SqlDatabase(raw);  // owns the handle even when opening failed
  if (rc != SQLITE_OK) return RefusedAndCleared(*state, before, ReadFailure(path, state->db));
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite falls back to reading a file it may not write; the exclusive lock below would then
  // fail as an I/O error, so say what it is first.
  if (sqlite3_db_readonly(raw, "main") == 1)
    return RefusedAndCleared(*state, before, ReadOnly(path, "it may be read but not written"));
  // Before the first read: every lock taken is kept, and the WAL index lives in this process's
  // memory rather than in a -shm file beside the save.
  if (!state->db.QueryText("PRAGMA locking_mode = EXCLUSIVE"))
    return RefusedAndCleared(*state, before, ReadFailure(path, state->db));

  bool isNew = false;
  if (auto refusal = Inspect(*state, isNew))
    return RefusedAndCleared(*state, before, std::move(*refusal));
  if (auto refusal = PrepareForWriting(*state, isNew))
    return RefusedAndCleared(*state, before, std::move(*refusal));
  // Accepted: from now on closing may fold the journal back into the file.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {SettingsStore(std::move(state)), {}};
}

StoreOpenResult SettingsStore::OpenDefault(SettingKindRule kinds) {
  const std::string path = DefaultPath();
  if (path.empty()) {
    return Refused(Refusal(StoreErrorKind::CannotOpen, path,
                           "there is no data folder to keep the save file in: neither "
                           "XDG_DATA_HOME nor HOME is set. Give the save file's path instead."));
  }
  if (std::string problem = CreateParentFolder(path); !problem.empty()) {
    return Refused(CannotOpen(path, problem));
  }
  return Open(path, kinds);
}

}  // namespace cb
