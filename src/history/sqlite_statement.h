// One prepared SQLite statement, for the run that records the history and
// for the reports that read it. SQLite's failures go to the refusal its
// owner gives, which throws the Failure that owner tells (a recording run
// names the wait it gave up after, a report the file it could not read).
#ifndef KESTRAMO_HISTORY_SQLITE_STATEMENT_H_
#define KESTRAMO_HISTORY_SQLITE_STATEMENT_H_

#include <cstdint>
#include <functional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kestramo {

// Throws; a refusal that returns is told with SQLite's own words.
using SqliteRefusal = std::function<void(sqlite3* db, int code)>;

class SqliteStatement {
 public:
  // The database must outlive the statement.
  SqliteStatement(sqlite3* db, std::string_view sql, SqliteRefusal refusal);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters are numbered from 1, as in the SQL text (?1, ?2, ...).
  SqliteStatement& bind(int parameter, std::string_view text);
  SqliteStatement& bind(int parameter, std::int64_t value);
  // True when a row is ready, false at the end.
  bool next();
  // Runs the statement to its end and readies it for new values; returns
  // the first column of its first row, 0 when it has none.
  std::int64_t run();
  // Readies the statement for new values without running it to its end.
  void reset();
  std::int64_t integer(int column) const;
  // Valid until the next call of next().
  std::string_view text(int column) const;
  bool isNull(int column) const;

 private:
  [[noreturn]] void fail(int code) const;

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  SqliteRefusal refuse_;
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_SQLITE_STATEMENT_H_
