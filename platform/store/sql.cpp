/*
 * Wraps SQLite's C calls so that connections and statements are released by their owners and
 * failures come back as return values. A statement comes from Prepare, takes its values through
 * Bind*, then is advanced by Step and read through Column*, or goes through Run when its rows are
 * not wanted. QueryInt and QueryText walk that path for a single value. Error details live in the
 * connection, so read them before another call on it replaces them.
 */
#include "platform/store/sql.h"

#include <sqlite3.h>

#include <cassert>
#include <utility>

namespace cb {

SqlStatement::~SqlStatement() {
  sqlite3_finalize(statement_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
  if (this != &other) {
    // Finalizing null does nothing, so an empty target needs no check.
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SqlStatement& SqlStatement::BindInt(int index, int64_t value) {
  assert(valid() && "binding on a statement that failed to prepare");
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}

SqlStatement& SqlStatement::BindDouble(int index, double value) {
  assert(valid() && "binding on a statement that failed to prepare");
  sqlite3_bind_double(statement_, index, value);
  return *this;
}

SqlStatement& SqlStatement::BindText(int index, std::string_view value) {
  assert(valid() && "binding on a statement that failed to prepare");
  // A null pointer would bind SQL NULL, and an empty view may well carry one.
  const char* text = value.data() != nullptr ? value.data() : "";
  sqlite3_bind_text64(statement_, index, text, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

StepResult SqlStatement::Step() {
  assert(valid() && "stepping a statement that failed to prepare");
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return StepResult::Row;
    case SQLITE_DONE:
      return StepResult::Done;
    default:
      return StepResult::Error;
  }
}

bool SqlStatement::Run() {
  StepResult result = Step();
  while (result == StepResult::Row) result = Step();
  // Reset after a failure too: a statement left mid-run can keep its locks. The outcome is already
  // in `result`.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  return result == StepResult::Done;
}

void SqlStatement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

int64_t SqlStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double SqlStatement::ColumnDouble(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string_view SqlStatement::ColumnText(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // Must follow sqlite3_column_text, which may convert the value: the integer 42 becomes "42", and
  // the size is then 2.
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(size)};
}

// Ask before ColumnText on the same column, since a conversion there leaves the reported type
// undefined.
bool SqlStatement::ColumnIsInt(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

bool SqlStatement::ColumnIsFloat(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_FLOAT;
}

SqlDatabase::~SqlDatabase() {
  // With statements still alive, close_v2 puts off the real close until the last one is finalized.
  sqlite3_close_v2(db_);
}

SqlDatabase::SqlDatabase(SqlDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqlDatabase& SqlDatabase::operator=(SqlDatabase&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Stops at the first statement that fails, so a BEGIN earlier in `sql` can leave a transaction
// open for the caller to roll back.
bool SqlDatabase::Exec(const char* sql) {
  assert(db_ != nullptr && "Exec on a closed database");
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqlStatement SqlDatabase::Prepare(std::string_view sql) {
  assert(db_ != nullptr && "Prepare on a closed database");
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    return {};
  }
  return SqlStatement(statement);
}

std::optional<int64_t> SqlDatabase::QueryInt(const char* sql) {
  SqlStatement statement = Prepare(sql);
  if (!statement.valid() || statement.Step() != StepResult::Row) return std::nullopt;
  return statement.ColumnInt(0);
}

std::optional<std::string> SqlDatabase::QueryText(const char* sql) {
  SqlStatement statement = Prepare(sql);
  if (!statement.valid() || statement.Step() != StepResult::Row) return std::nullopt;
  // Copied because the view's bytes go when `statement` is finalized on return.
  return std::string(statement.ColumnText(0));
}

std::string_view SqlDatabase::ErrorMessage() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : "the database is closed";
}

int SqlDatabase::ErrorCode() const {
  return db_ != nullptr ? sqlite3_extended_errcode(db_) : 0;
}

// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK. Some errors roll back by
// themselves, so ask here before sending ROLLBACK.
bool SqlDatabase::InTransaction() const {
  return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

}  // namespace cb
