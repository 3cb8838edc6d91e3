// The history store: its schema, its statements and its one map of
// refusals, for the nightly run that records into it, the reports that read
// it and the import of old logs.
//
// A store is opened through the directory its path was judged to lead to
// (platform/store_files.h), with SQLite told to trust nothing in the file:
// no function of the schema is run (trusted_schema off), no trigger fires
// and no view is read, and the defensive setting keeps the schema from
// being written by SQL. Before any statement reads or writes a row, the
// store's sqlite_schema is compared with ours, row by row (type, name,
// table and SQL text as SQLite keeps them): a trigger, a view, an index or
// a table of anyone else's, or one of ours changed, is refused with what it
// is, and the store is left exactly as it was. The journal is always
// SQLite's rollback journal, deleted at the end of each transaction; a
// write-ahead log beside the store is never read.
//
// Every refusal is a Failure whose reason is the words for the one line on
// standard error: 64 (bad file name) for a file that is not a history of
// this program ("not a database", "schema version 2 is newer than this
// program reads (1)"), 70 for a store another program held past the wait,
// 61 for a full disk, 75 for what the host refused, with its words.
#ifndef KESTRAMO_HISTORY_HISTORY_STORE_H_
#define KESTRAMO_HISTORY_HISTORY_STORE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/sqlite_statement.h"

struct sqlite3;

namespace kestramo {

class StoreDirectory;

// The recorded days first to last (YYYY-MM-DD, both included).
struct HistoryPeriod {
  std::string first;
  std::string last;
};

struct DoorLaunches {
  std::string program;      // UTF-8
  std::string displayName;  // UTF-8
  std::int64_t launches = 0;
};

// One day as the store holds it.
struct RecordedDay {
  std::string date;
  std::string logName;
  std::int64_t linesRead = 0;
  std::int64_t unshown = 0;
  std::string recordedOn;
  std::vector<DoorLaunches> doors;  // by program file name
  // Index 0 is the hour from midnight; an hour without a row counts 0.
  std::array<std::int64_t, 24> hours{};
};

// The board a store belongs to. A board is known by its log directory in
// full (the board's own name for it, drive letter and all): two boards
// never share one, and it stays the same while the titles, the doors and
// the host around the board change. Moving the board gives it a new one,
// which the sysop confirms once (--board-moved). The name is its first
// title line, kept up to date for the reports.
struct BoardRecord {
  std::string name;          // UTF-8
  std::string logDirectory;  // UTF-8
};

class HistoryStore;

// One prepared statement on the store; its failures are the store's
// refusals, in the words above. The store must outlive it.
class StoreQuery : public SqliteStatement {
 public:
  StoreQuery(const HistoryStore& store, std::string_view sql);
};

// The statements of one write transaction (HistoryStore::write).
class StoreWriter {
 public:
  explicit StoreWriter(const HistoryStore& store);
  // The lines_read of the day stored under date, if one is.
  std::optional<std::int64_t> storedLinesRead(const std::string& date);
  // Replaces every row of day.date with day's.
  void replaceDay(const RecordedDay& day);
  // Makes sure the store is board's before anything of it is written: a
  // store of no board yet (a new one, or one of version 1) becomes board's,
  // made on today; one of board's log directory takes its name; one of
  // another log directory is refused, unless moved says that the board
  // has moved there.
  void claimBoard(const BoardRecord& board, const std::string& today, bool moved);

 private:
  StoreQuery linesRead_, dropDoors_, dropHours_, dropDay_, addDay_, addDoor_, addHour_, board_,
      setBoard_;
};

// The recorded days of a period, oldest first, each with its door rows and
// its 24 hours, read one day at a time so that ten years of a large board
// pass through in the memory of one day.
class RecordedDays {
 public:
  RecordedDays(const HistoryStore& store, const HistoryPeriod& period);
  // Fills day with the next day; false after the last.
  bool next(RecordedDay& day);

 private:
  StoreQuery days_;
  StoreQuery doors_;
  StoreQuery hours_;
  bool doorRow_;
  bool hourRow_;
};

// The launches of a period, summed over its days.
struct PeriodTotals {
  // Per program file name as stored (UTF-8), in the store's order.
  std::vector<std::pair<std::string, std::int64_t>> doors;
  // Index 0 is the hour from midnight.
  std::array<std::int64_t, 24> hours{};
  std::int64_t unshown = 0;
};

class HistoryStore {
 public:
  enum class Access {
    kRead,   // an existing store; one read transaction for all queries
    kWrite,  // an existing store, or a new one made whole at the first write
  };
  // How long a report waits for a run that is recording.
  static constexpr int kReadWaitMilliseconds = 10000;

  // Throws a Failure when path cannot be opened as a history. For kRead the
  // schema has been compared when this returns.
  HistoryStore(const std::string& path, Access access, int waitMilliseconds);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // kWrite: runs work in one transaction (BEGIN IMMEDIATE ... COMMIT),
  // after the schema check; an empty store takes the schema first. A
  // failure anywhere rolls it all back and is thrown. A new store is made
  // whole aside and given the name only when committed; if another run
  // made one meanwhile, work is run again on that one, so work must do
  // nothing outside the store that cannot be done twice. The connection is
  // closed when this returns, so that a failure of the last writes is seen.
  void write(const std::function<void(StoreWriter&)>& work);

  // kRead only. The newest and oldest recorded dates (YYYY-MM-DD), empty
  // when none.
  std::string newestDay() const;
  std::string oldestDay() const;
  // The date days - 1 days before newest: the first day of a period of
  // days days that ends on newest.
  std::string periodStart(const std::string& newest, std::int64_t days) const;
  PeriodTotals periodTotals(const HistoryPeriod& period) const;
  // The board the store belongs to; empty for a store of version 1, which
  // was made before stores knew their board.
  std::optional<BoardRecord> board() const;

  // For StoreQuery.
  sqlite3* connection() const { return db_; }
  [[noreturn]] void refuse(sqlite3* db, int code) const;

 private:
  void open(const std::string& name, bool readOnly);
  void close();
  void checkSchema(bool mayCreate);
  void transaction(const std::function<void(StoreWriter&)>& work);

  Access access_;
  int wait_;
  std::int64_t version_ = 0;  // of the schema, once checked
  std::unique_ptr<StoreDirectory> directory_;
  sqlite3* db_ = nullptr;
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_STORE_H_
