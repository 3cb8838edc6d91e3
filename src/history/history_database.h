// The history database opened for reading only: a missing file, a file that
// is not a database, or a database of another schema version is refused
// before anything is read, and nothing this program does can create or
// change the file. The queries run in one read transaction, so the reports
// of one invocation all see the same nights even while a run records.
//
// Every refusal is a Failure whose reason is the words for the one line on
// standard error ("not a database", "schema version 2 is newer than this
// program reads (1)"), SQLite's own words when it has nothing plainer.
#ifndef KESTRAMO_HISTORY_HISTORY_DATABASE_H_
#define KESTRAMO_HISTORY_HISTORY_DATABASE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "history/sqlite_statement.h"

struct sqlite3;

namespace kestramo {

// One prepared query of a report; its failures are the database's
// refusals, in the words above.
class Query : public SqliteStatement {
 public:
  Query(sqlite3* db, std::string_view sql);
};

class HistoryDatabase {
 public:
  // Throws a Failure when the file cannot be read as a history.
  explicit HistoryDatabase(const std::string& path);
  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  sqlite3* handle() const { return db_; }
  // The newest recorded date (YYYY-MM-DD), empty when no day is recorded.
  std::string newestDay() const;
  // The oldest recorded date, empty when no day is recorded.
  std::string oldestDay() const;
  // The date days - 1 days before newest: the first day of a period of
  // days days that ends on newest.
  std::string periodStart(const std::string& newest, std::int64_t days) const;

 private:
  void checkSchema();
  sqlite3* db_ = nullptr;
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_DATABASE_H_
