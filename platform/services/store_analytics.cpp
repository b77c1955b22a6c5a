/*
 * Keeps progression events in a table of the save's database. OnInitialize creates the table,
 * picks this run's session number and prepares the one insert statement that OnProgressionEvent
 * then binds and runs for each event. ReadEvents uses a query of its own, so it does not depend on
 * that statement. Failures leave a message in lastError_ and return false, which the base class
 * turns into dropped events.
 */
#include "platform/services/store_analytics.h"

#include <optional>

namespace cb {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS analytics_progression ("
    "  id INTEGER PRIMARY KEY,"
    "  session INTEGER NOT NULL,"
    "  status INTEGER NOT NULL CHECK (status IN (1, 2, 3)),"
    "  progression1 TEXT NOT NULL,"
    "  progression2 TEXT NOT NULL,"
    "  progression3 TEXT NOT NULL"
    ")";

constexpr const char* kInsert =
    "INSERT INTO analytics_progression (session, status, progression1, progression2, "
    "progression3) VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kSelect =
    "SELECT session, status, progression1, progression2, progression3 "
    "FROM analytics_progression ORDER BY id";

}  // namespace

bool StoreAnalytics::OnInitialize() {
  std::optional<int64_t> last;
  if (db_.Exec(kCreateTable)) {
    // max() over an empty table is NULL, which coalesce makes 0, so the first session is 1; with 3
    // as the highest stored, this run gets 4.
    last = db_.QueryInt("SELECT coalesce(max(session), 0) FROM analytics_progression");
  }
  // Prepared only once the table exists, as SQLite cannot compile an insert into a missing one.
  // `last` stays empty if either earlier step failed.
  if (last) insert_ = db_.Prepare(kInsert);
  if (!last || !insert_.valid()) {
    lastError_ = "analytics: cannot keep events in the save file (" +
                 std::string(db_.ErrorMessage()) + "); events of this run are dropped";
    return false;
  }
  session_ = *last + 1;
  return true;
}

bool StoreAnalytics::OnProgressionEvent(ProgressionStatus status, std::string_view progression1,
                                        std::string_view progression2,
                                        std::string_view progression3) {
  insert_.BindInt(1, session_).BindInt(2, static_cast<int64_t>(status));
  insert_.BindText(3, progression1).BindText(4, progression2).BindText(5, progression3);
  if (insert_.Run()) return true;
  lastError_ = "analytics: an event was not saved (" + std::string(db_.ErrorMessage()) + ")";
  return false;
}

std::vector<ProgressionRecord> StoreAnalytics::ReadEvents() {
  std::vector<ProgressionRecord> events;
  SqlStatement rows = db_.Prepare(kSelect);
  if (!rows.valid()) return events;  // no table: nothing was ever kept
  while (rows.Step() == StepResult::Row) {
    // Columns count from 0, while bound parameters count from 1. The table's CHECK on status keeps
    // the cast within the enum.
    events.push_back({rows.ColumnInt(0), static_cast<ProgressionStatus>(rows.ColumnInt(1)),
                      std::string(rows.ColumnText(2)), std::string(rows.ColumnText(3)),
                      std::string(rows.ColumnText(4))});
  }
  return events;
}

}  // namespace cb
