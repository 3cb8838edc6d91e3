/*
 * Wraps one prepared SQLite statement from preparation to finalizing, turning SQLite's error codes
 * into exceptions. Values are bound to parameters counted from 1, next() steps to a row, and the
 * column readers, counted from 0, look at that row. To use a statement again, reset() it before
 * binding; run() does its own reset at the end.
 */
#include "history/sqlite_statement.h"

#include <sqlite3.h>

#include <utility>

#include "text/failure.h"

namespace kestramo {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, SqliteRefusal refusal)
    : db_(db), refuse_(std::move(refusal)) {
  const int code =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
  if (code != SQLITE_OK) fail(code);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

// The owner's refusal is called first and may throw its own words; the general Failure is thrown
// only if it returns. Either way control never goes back to the caller.
void SqliteStatement::fail(int code) const {
  refuse_(db_, code);
  throw Failure(kPathFileAccessError, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
}

SqliteStatement& SqliteStatement::bind(int parameter, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive this
  // call.
  const int code = sqlite3_bind_text(statement_, parameter, text.data(),
                                     static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) fail(code);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int parameter, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, parameter, value);
  if (code != SQLITE_OK) fail(code);
  return *this;
}

bool SqliteStatement::next() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Reset first, so that a statement refused inside a transaction does not
  // hold it open while the owner rolls back.
  sqlite3_reset(statement_);
  fail(code);
}

std::int64_t SqliteStatement::run() {
  // Never a step after the end: SQLite would run the statement again.
  bool row = next();
  // A statement that yields no row, such as a plain INSERT, gives 0.
  const std::int64_t first = row ? integer(0) : 0;
  while (row) row = next();
  sqlite3_reset(statement_);
  return first;
}

void SqliteStatement::reset() { sqlite3_reset(statement_); }

std::int64_t SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

// The view points into SQLite's memory and ends with the next step, reset or finalize, so copy
// what must last. NULL reads as empty text; isNull() tells the two apart.
std::string_view SqliteStatement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

}  // namespace kestramo
