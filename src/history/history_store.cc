#include "history/history_store.h"

#include <sqlite3.h>

#include <cstring>
#include <tuple>
#include <utility>

#include "history/history_schema.h"
#include "platform/database_files.h"
#include "platform/store_files.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

[[noreturn]] void fail(int number, std::string reason) { throw Failure(number, std::move(reason)); }

// What the host said when SQLite's last file operation failed. SQLite
// keeps it with the connection only while nothing else has touched errno;
// the file keeps its own.
int hostError(sqlite3* db) {
  if (db == nullptr) return 0;
  int error = sqlite3_system_errno(db);
  if (error == 0) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
  if (error == 0) {
    sqlite3_file* journal = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal);
    if (journal != nullptr && journal->pMethods != nullptr) {
      journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error);
    }
  }
  return error;
}

// A store's entry as an SQLite URI, so that no setting of SQLite's can
// take a name like "file:x?mode=ro" for parameters: the characters a URI
// gives a meaning of its own are written as %XX.
std::string uriOf(const std::string& name, bool readOnly) {
  std::string uri = "file:";
  for (const char c : name) {
    if (c == '%' || c == '?' || c == '#') {
      constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    } else {
      uri += c;
    }
  }
  // Not immutable=1: that would also skip the locks, and a report read
  // while a run records could see half of its nights.
  return readOnly ? uri + "?mode=ro" : uri;
}

// One row of sqlite_schema as SQLite keeps it.
using SchemaRow = std::tuple<std::string, std::string, std::string, std::string>;

constexpr char kSchemaRows[] =
    "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name";

// Ours, as the SQLite of this program writes it down: the rows of the
// version 1 schema, and those of the version this program writes.
std::vector<SchemaRow> schemaRowsOf(const char* sql) {
  std::vector<SchemaRow> made;
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, kSchemaRows, -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto column = [&](int i) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
    };
    made.emplace_back(column(0), column(1), column(2), column(3));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return made;
}

const std::vector<SchemaRow>& ourSchema(std::int64_t version) {
  static const std::vector<SchemaRow> first = schemaRowsOf(kHistorySchemaVersion1);
  static const std::vector<SchemaRow> current = schemaRowsOf(historySchema().c_str());
  return version == 1 ? first : current;
}

// "a trigger \"day_log\"": a name is shown only when it is a plain one,
// since whoever planted it chose it.
std::string named(const SchemaRow& row) {
  const std::string& type = std::get<0>(row);
  const std::string& name = std::get<1>(row);
  bool plain = !name.empty() && name.size() <= 40;
  for (const char c : name) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_');
  }
  const std::string article = type == "index" ? "an " : "a ";
  return article + type + (plain ? " \"" + name + "\"" : " of an unprintable name");
}

// The first difference between the store's schema and ours, "" for none.
std::string schemaDifference(const std::vector<SchemaRow>& store, std::int64_t version) {
  const std::vector<SchemaRow>& ours = ourSchema(version);
  for (const SchemaRow& row : store) {
    bool known = false;
    for (const SchemaRow& own : ours) {
      if (std::get<0>(own) != std::get<0>(row) || std::get<1>(own) != std::get<1>(row)) continue;
      known = true;
      if (own != row) return named(row) + " is not the history's own";
    }
    if (!known) return "it holds " + named(row) + " that is not the history's own";
  }
  for (const SchemaRow& own : ours) {
    bool found = false;
    for (const SchemaRow& row : store) found = found || row == own;
    if (!found) return "it lacks " + named(own);
  }
  return {};
}

// Each query walks its table's primary key in order, so the three are
// merged by date without a sort.
constexpr char kDays[] =
    "SELECT date, log_name, lines_read, unshown, recorded_on FROM day "
    "WHERE date BETWEEN ?1 AND ?2 ORDER BY date";
constexpr char kDoors[] =
    "SELECT date, program, display_name, launches FROM door_day "
    "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, program";
constexpr char kHours[] =
    "SELECT date, hour, launches FROM hour_day WHERE date BETWEEN ?1 AND ?2 ORDER BY date, hour";

SqliteStatement& bound(StoreQuery& query, const HistoryPeriod& period) {
  return query.bind(1, period.first).bind(2, period.last);
}

}  // namespace

StoreQuery::StoreQuery(const HistoryStore& store, std::string_view sql)
    : SqliteStatement(store.connection(), sql,
                      [&store](sqlite3* db, int code) { store.refuse(db, code); }) {}

// The one map from SQLite's refusals to the failure and its words: SQLite's
// own words, or the host's when SQLite failed because the host refused it
// (a full disk, a directory that may not be written).
void HistoryStore::refuse(sqlite3* db, int code) const {
  const int primary = code & 0xff;
  const int error = hostError(db);
  if (directory_ != nullptr && directory_->walAsked()) {
    fail(kBadFileName, "a store in write-ahead log mode, which this program never makes");
  }
  // A recording run was killed and left its journal; only a writer may
  // roll it back, and reading past it would show half of that run.
  if (code == SQLITE_READONLY_ROLLBACK) {
    fail(kPathFileAccessError,
         "a recording run was cut short; the next run that records rolls it back");
  }
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      fail(kPermissionDenied, "another program kept the database locked for " +
                                  std::to_string(wait_ / 1000) + " seconds");
    case SQLITE_NOTADB:
      fail(kBadFileName, "not a database");
    case SQLITE_FULL:
      fail(kDiskFull, error != 0 ? databaseHostError(error) : "the disk is full");
    case SQLITE_READONLY:
      // The journal is made beside the database, when the first change is
      // written.
      if (code == SQLITE_READONLY_DIRECTORY) {
        fail(kPathFileAccessError, "the directory may not be written (the journal goes there)");
      }
      if (error != 0) fail(kPathFileAccessError, databaseHostError(error));
      break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      if (error != 0) {
        fail(databaseDiskFull(error) ? kDiskFull : kPathFileAccessError, databaseHostError(error));
      }
      break;
    default:
      break;
  }
  fail(kPathFileAccessError, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

HistoryStore::HistoryStore(const std::string& path, Access access, int waitMilliseconds)
    : access_(access), wait_(waitMilliseconds) {
  // SQLite's own words for a missing file are "unable to open database
  // file"; the host's say which of the usual causes it is.
  NamedFile named = NamedFile::kMissing;
  const Status inspected = inspectNamedFile(path, named);
  const bool reading = access == Access::kRead;
  switch (named) {
    case NamedFile::kRegular:
      break;
    case NamedFile::kMissing:
      if (reading) fail(inspected.failure(), inspected.reason());
      break;
    case NamedFile::kDanglingLink:
      if (reading) fail(inspected.failure(), inspected.reason());
      fail(kPathFileAccessError, "a link to a file that does not exist");
    case NamedFile::kUnreachable:
      fail(inspected.failure(), inspected.reason());
    case NamedFile::kDirectory:
      if (reading) fail(inspected.failure(), inspected.reason());
      fail(kPathFileAccessError, "not a regular file");
    case NamedFile::kOther:
      fail(reading ? kBadFileName : kPathFileAccessError, "not a regular file");
  }
  if (Status opened = openStoreDirectory(path, !reading, directory_); !opened.ok()) {
    fail(opened.failure(), opened.reason());
  }
  if (reading) {
    if (!directory_->storeExists()) {
      const Status missing = directory_->storeMissing();
      fail(missing.failure(), missing.reason());
    }
    open(directory_->storeName(), true);
    try {
      // One snapshot for every query of this invocation.
      StoreQuery(*this, "BEGIN").next();
      checkSchema(false);
    } catch (...) {
      close();
      throw;
    }
  }
}

HistoryStore::~HistoryStore() {
  if (db_ == nullptr) return;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  close();
}

void HistoryStore::open(const std::string& name, bool readOnly) {
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI |
                    SQLITE_OPEN_NOFOLLOW;
  const int code = sqlite3_open_v2(uriOf(directory_->databaseName(name), readOnly).c_str(), &db_,
                                   flags, directory_->vfsName());
  // SQLite hands out a connection even when the open fails; a refusal
  // from here on must not leave it behind.
  try {
    if (code != SQLITE_OK) refuse(db_, code);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, wait_);
    // Nothing the file holds is run: no function its schema names, no
    // trigger, no view; and no SQL may write the schema by hand.
    for (const auto& [setting, value] :
         {std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1},
          std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
          std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
      if (sqlite3_db_config(db_, setting, value, nullptr) != SQLITE_OK) {
        fail(kPathFileAccessError, "this SQLite cannot be told to distrust the file");
      }
    }
    // SQLite opens a file it may not write for reading instead; the
    // history must be written, so that is a refusal now, before any work.
    if (!readOnly && sqlite3_db_readonly(db_, "main") == 1) {
      const Status refused = directory_->storeNotWritable();
      fail(refused.failure(), refused.reason());
    }
  } catch (...) {
    close();
    throw;
  }
}

void HistoryStore::close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Before the first row is read or written, with the transaction that
// reads or writes it already begun: the schema rows first, the version
// after, so that nothing of the file but its schema has been used when a
// refusal comes.
void HistoryStore::checkSchema(bool mayCreate) {
  std::vector<SchemaRow> rows;
  {
    StoreQuery schema(*this, kSchemaRows);
    while (schema.next()) {
      rows.emplace_back(schema.text(0), schema.text(1), schema.text(2), schema.text(3));
    }
  }
  StoreQuery version(*this, "PRAGMA user_version");
  const std::int64_t found = version.run();
  const bool writing = access_ == Access::kWrite;
  if (found > kHistorySchemaVersion) {
    fail(kBadFileName, "schema version " + std::to_string(found) + " is newer than this program " +
                           (writing ? "writes (" : "reads (") +
                           std::to_string(kHistorySchemaVersion) + ")");
  }
  const auto exec = [this](const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) refuse(db_, code);
  };
  static_assert(kHistorySchemaVersion == 2);
  if (found == 0 && rows.empty() && mayCreate) {
    // An empty database (a file of no bytes, say) takes the schema.
    exec(historySchema().c_str());
    exec("PRAGMA user_version = 2");
    version_ = 2;
    return;
  }
  if (found != 1 && found != 2) {
    fail(kBadFileName, (writing ? "not a history database (schema version "
                                : "not a KESTRAMO history (schema version ") +
                           std::to_string(found) + ")");
  }
  if (const std::string difference = schemaDifference(rows, found); !difference.empty()) {
    fail(kBadFileName, "not a history of this program: " + difference);
  }
  version_ = found;
  // A store of the last version takes the board table in the transaction
  // that writes the night, so it is upgraded once and whole, or not at all;
  // the reports read it as it is.
  if (found == 1 && mayCreate) {
    exec(kHistoryBoardTable);
    exec("PRAGMA user_version = 2");
    version_ = 2;
  }
}

void HistoryStore::transaction(const std::function<void(StoreWriter&)>& work) {
  const auto exec = [this](const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) refuse(db_, code);
  };
  // A journal that is kept until the commit is complete: a run killed at
  // any moment leaves what was there before, rolled back by the next
  // program that opens the file, or everything of this run. The journal
  // is deleted at the end of each transaction, and never a write-ahead log.
  exec("PRAGMA synchronous = FULL");
  exec("PRAGMA foreign_keys = ON");
  exec("PRAGMA temp_store = MEMORY");
  exec("BEGIN IMMEDIATE");
  try {
    checkSchema(true);
    exec("PRAGMA journal_mode = DELETE");
    {
      StoreWriter writer(*this);
      work(writer);
    }
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Closed now, so that a failure of the last writes is seen.
  const int code = sqlite3_close(db_);
  if (code != SQLITE_OK) refuse(db_, code);
  db_ = nullptr;
}

// A new store is written whole under a name of its own beside the target
// and then linked to the target's name, which fails rather than replace a
// store another run created meanwhile (that one is then written into). The
// name thus never stands for a half-made file.
void HistoryStore::write(const std::function<void(StoreWriter&)>& work) {
  const auto intoTheStore = [&] {
    open(directory_->storeName(), false);
    try {
      transaction(work);
    } catch (...) {
      close();
      throw;
    }
  };
  if (directory_->storeExists()) {
    intoTheStore();
    return;
  }
  std::string aside;
  if (Status made = directory_->createAside(aside); !made.ok()) fail(made.failure(), made.reason());
  bool placed = false;
  try {
    open(aside, false);
    transaction(work);
    if (Status moved = directory_->placeAside(aside, placed); !moved.ok()) {
      fail(moved.failure(), moved.reason());
    }
  } catch (...) {
    close();
    directory_->remove(aside);
    directory_->remove(aside + "-journal");
    throw;
  }
  if (!placed) {
    directory_->remove(aside);
    intoTheStore();
  }
}

std::string HistoryStore::newestDay() const {
  StoreQuery newest(*this, "SELECT max(date) FROM day");
  if (!newest.next() || newest.isNull(0)) return {};
  return std::string(newest.text(0));
}

std::string HistoryStore::oldestDay() const {
  StoreQuery oldest(*this, "SELECT min(date) FROM day");
  if (!oldest.next() || oldest.isNull(0)) return {};
  return std::string(oldest.text(0));
}

std::string HistoryStore::periodStart(const std::string& newest, std::int64_t days) const {
  StoreQuery start(*this, "SELECT date(?1, ?2)");
  start.bind(1, newest).bind(2, std::to_string(1 - days) + " days");
  if (!start.next() || start.isNull(0)) fail(kTypeMismatch, "a day recorded as " + newest);
  return std::string(start.text(0));
}

std::optional<BoardRecord> HistoryStore::board() const {
  if (version_ < 2) return std::nullopt;
  StoreQuery board(*this, "SELECT name, log_directory FROM board WHERE id = 1");
  if (!board.next()) return std::nullopt;
  return BoardRecord{std::string(board.text(0)), std::string(board.text(1))};
}

PeriodTotals HistoryStore::periodTotals(const HistoryPeriod& period) const {
  PeriodTotals totals;
  StoreQuery doors(*this,
                   "SELECT program, sum(launches) FROM door_day WHERE date BETWEEN ?1 AND ?2 "
                   "GROUP BY program");
  bound(doors, period);
  while (doors.next()) totals.doors.emplace_back(std::string(doors.text(0)), doors.integer(1));
  StoreQuery hours(*this,
                   "SELECT hour, sum(launches) FROM hour_day WHERE date BETWEEN ?1 AND ?2 "
                   "GROUP BY hour");
  bound(hours, period);
  while (hours.next()) {
    const std::int64_t hour = hours.integer(0);
    if (hour >= 0 && hour < 24) totals.hours[static_cast<std::size_t>(hour)] = hours.integer(1);
  }
  StoreQuery unshown(*this,
                     "SELECT coalesce(sum(unshown), 0) FROM day WHERE date BETWEEN ?1 AND ?2");
  bound(unshown, period);
  if (unshown.next()) totals.unshown = unshown.integer(0);
  return totals;
}
RecordedDays::RecordedDays(const HistoryStore& db, const HistoryPeriod& period)
    : days_(db, kDays), doors_(db, kDoors), hours_(db, kHours) {
  bound(days_, period);
  doorRow_ = bound(doors_, period).next();
  hourRow_ = bound(hours_, period).next();
}

bool RecordedDays::next(RecordedDay& day) {
  if (!days_.next()) return false;
  day.date = days_.text(0);
  day.logName = days_.text(1);
  day.linesRead = days_.integer(2);
  day.unshown = days_.integer(3);
  day.recordedOn = days_.text(4);
  day.doors.clear();
  day.hours.fill(0);
  // Rows of a date without its day row belong to no recorded day and are
  // passed over.
  while (doorRow_ && doors_.text(0) <= day.date) {
    if (doors_.text(0) == day.date) {
      day.doors.push_back(
          {std::string(doors_.text(1)), std::string(doors_.text(2)), doors_.integer(3)});
    }
    doorRow_ = doors_.next();
  }
  while (hourRow_ && hours_.text(0) <= day.date) {
    const std::int64_t hour = hours_.integer(1);
    if (hours_.text(0) == day.date && hour >= 0 && hour < 24) {
      day.hours[static_cast<std::size_t>(hour)] = hours_.integer(2);
    }
    hourRow_ = hours_.next();
  }
  return true;
}

StoreWriter::StoreWriter(const HistoryStore& store)
    : linesRead_(store, "SELECT lines_read FROM day WHERE date = ?1"),
      dropDoors_(store, "DELETE FROM door_day WHERE date = ?1"),
      dropHours_(store, "DELETE FROM hour_day WHERE date = ?1"),
      dropDay_(store, "DELETE FROM day WHERE date = ?1"),
      addDay_(store, "INSERT INTO day VALUES (?1, ?2, ?3, ?4, ?5)"),
      addDoor_(store, "INSERT INTO door_day VALUES (?1, ?2, ?3, ?4)"),
      addHour_(store, "INSERT INTO hour_day VALUES (?1, ?2, ?3)"),
      board_(store, "SELECT name, log_directory FROM board WHERE id = 1"),
      setBoard_(store,
                "INSERT INTO board VALUES (1, ?1, ?2, ?3) ON CONFLICT (id) DO UPDATE SET "
                "name = excluded.name, log_directory = excluded.log_directory") {}

void StoreWriter::claimBoard(const BoardRecord& board, const std::string& today, bool moved) {
  if (board_.next()) {
    const std::string name(board_.text(0));
    const std::string directory(board_.text(1));
    board_.reset();
    // The board finds its files whatever the case of their names, so the
    // same directory named in other letters ("LOGS" from /bbs, or
    // C:\BBS\LOGS) is the same board's.
    if (!TextEqualsIgnoringCase(directory, board.logDirectory) && !moved) {
      fail(kBadFileName, "the store keeps the history of " + name + " (logs in " + directory +
                             "), not of this board, " + board.name + " (logs in " +
                             board.logDirectory +
                             "): give each board a store of its own, or, if this board has moved "
                             "here, run once with --board-moved");
    }
  } else {
    board_.reset();
  }
  setBoard_.bind(1, board.name).bind(2, board.logDirectory).bind(3, today).run();
}

std::optional<std::int64_t> StoreWriter::storedLinesRead(const std::string& date) {
  linesRead_.bind(1, date);
  std::optional<std::int64_t> found;
  if (linesRead_.next()) found = linesRead_.integer(0);
  linesRead_.reset();
  return found;
}

void StoreWriter::replaceDay(const RecordedDay& day) {
  dropDoors_.bind(1, day.date).run();
  dropHours_.bind(1, day.date).run();
  dropDay_.bind(1, day.date).run();
  addDay_.bind(1, day.date)
      .bind(2, day.logName)
      .bind(3, day.linesRead)
      .bind(4, day.unshown)
      .bind(5, day.recordedOn)
      .run();
  for (const DoorLaunches& door : day.doors) {
    addDoor_.bind(1, day.date)
        .bind(2, door.program)
        .bind(3, door.displayName)
        .bind(4, door.launches)
        .run();
  }
  for (std::size_t hour = 0; hour < day.hours.size(); ++hour) {
    addHour_.bind(1, day.date)
        .bind(2, static_cast<std::int64_t>(hour))
        .bind(3, day.hours[hour])
        .run();
  }
}

}  // namespace kestramo
