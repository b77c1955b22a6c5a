// A thin owner of an SQLite connection and its prepared statements.
//
// For: the settings store and the tables that live beside it in the save file (the analytics
// sink). Values always travel through Bind*, never through text pasted into SQL; Exec is only
// for fixed statements (schema, pragmas, BEGIN/COMMIT).
// Not for: general database work. No threads, no connection sharing, no exceptions: every call
// reports failure through its return value and ErrorMessage().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace cb {

enum class StepResult : uint8_t { Row, Done, Error };

// A prepared statement. Lifetime: must die before the SqlDatabase it came from.
class SqlStatement {
 public:
  SqlStatement() = default;
  explicit SqlStatement(sqlite3_stmt* owned) : statement_(owned) {}
  ~SqlStatement();
  SqlStatement(SqlStatement&& other) noexcept;
  SqlStatement& operator=(SqlStatement&& other) noexcept;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool valid() const { return statement_ != nullptr; }

  // Parameters are numbered from 1, as in "?1". Text is copied, so the view may die at once.
  SqlStatement& BindInt(int index, int64_t value);
  SqlStatement& BindDouble(int index, double value);
  SqlStatement& BindText(int index, std::string_view value);

  StepResult Step();
  // Steps to the end, then resets and clears the bindings. False on any error.
  bool Run();
  // Ready to run again, with no bindings.
  void Reset();

  // Columns of the current row, numbered from 0. A text view lives until the next Step or Reset.
  int64_t ColumnInt(int column) const;
  double ColumnDouble(int column) const;
  std::string_view ColumnText(int column) const;
  bool ColumnIsInt(int column) const;
  bool ColumnIsFloat(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Owns one connection; closing it is the destructor's job.
class SqlDatabase {
 public:
  SqlDatabase() = default;
  explicit SqlDatabase(sqlite3* owned) : db_(owned) {}
  ~SqlDatabase();
  SqlDatabase(SqlDatabase&& other) noexcept;
  SqlDatabase& operator=(SqlDatabase&& other) noexcept;
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  // Runs fixed SQL (one or more statements, no parameters). False on error.
  bool Exec(const char* sql);
  // An invalid statement on error; see ErrorMessage().
  SqlStatement Prepare(std::string_view sql);
  // Run fixed `sql` and return the first column of its first row; nothing if there is no row
  // or on error (then ErrorCode() tells which).
  std::optional<int64_t> QueryInt(const char* sql);
  std::optional<std::string> QueryText(const char* sql);

  // The latest error of this connection, in SQLite's words.
  std::string_view ErrorMessage() const;
  // SQLite's extended result code of the latest error.
  int ErrorCode() const;
  bool InTransaction() const;

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace cb
