#include "history/history_recorder.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "history/history_schema.h"
#include "history/sqlite_statement.h"
#include "platform/database_files.h"
#include "text/cp437.h"
#include "text/failure.h"

namespace kestramo {

namespace {

[[noreturn]] void refuse(int number, std::string reason) {
  throw Failure(number, std::move(reason));
}

std::string systemReason(int error) { return databaseHostError(error); }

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

// SQLite's words, or the host's when SQLite failed because the host
// refused it (a full disk, a directory that may not be written).
[[noreturn]] void refuseFor(sqlite3* db, int code, int waitMilliseconds) {
  const int primary = code & 0xff;
  const int error = hostError(db);
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      refuse(kPermissionDenied, "another program kept the database locked for " +
                                    std::to_string(waitMilliseconds / 1000) + " seconds");
    case SQLITE_NOTADB:
      refuse(kBadFileName, "not a database");
    case SQLITE_FULL:
      refuse(kDiskFull, error != 0 ? systemReason(error) : "the disk is full");
    case SQLITE_READONLY:
      // The journal is made beside the database, when the first change is
      // written.
      if (code == SQLITE_READONLY_DIRECTORY) {
        refuse(kPathFileAccessError, "the directory may not be written (the journal goes there)");
      }
      if (error != 0) refuse(kPathFileAccessError, systemReason(error));
      break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      if (error != 0)
        refuse(databaseDiskFull(error) ? kDiskFull : kPathFileAccessError, systemReason(error));
      break;
    default:
      break;
  }
  refuse(kPathFileAccessError, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

class Connection {
 public:
  Connection(const std::string& path, int waitMilliseconds) : wait_(waitMilliseconds) {
    // SQLite hands out a connection even when the open fails; a refusal
    // from here on must not leave it behind.
    try {
      // The path has no link left in it (guardedDatabaseName): one that
      // appears there now was put there since it was judged.
      const int code = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
      if (code != SQLITE_OK) refuseFor(db_, code, wait_);
      // SQLite opens a file it may not write for reading instead; the
      // history must be written, so that is a refusal now, before any work.
      if (sqlite3_db_readonly(db_, "main") == 1) {
        refuse(kPathFileAccessError, std::strerror(EACCES));
      }
    } catch (...) {
      sqlite3_close_v2(db_);
      throw;
    }
    sqlite3_busy_timeout(db_, wait_);
    sqlite3_extended_result_codes(db_, 1);
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  int wait() const { return wait_; }
  void exec(const char* sql) const {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) refuseFor(db_, code, wait_);
  }
  // Closes now, so that a failure of the last writes is seen.
  void close() {
    const int code = sqlite3_close(db_);
    if (code != SQLITE_OK) refuseFor(db_, code, wait_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  int wait_;
};

// A statement of the recording run: its failures are told as the run's,
// with the wait it gave up after.
class Statement : public SqliteStatement {
 public:
  Statement(const Connection& connection, const char* sql)
      : SqliteStatement(
            connection.handle(), sql,
            [wait = connection.wait()](sqlite3* db, int code) { refuseFor(db, code, wait); }) {}
};

// The log's own name: the run names it with the log directory before it,
// which ends in a backslash.
std::string_view logNameOf(std::string_view name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The rows of one date, put in place of whatever the date held.
class DayRows {
 public:
  explicit DayRows(const Connection& db)
      : dropDoors_(db, "DELETE FROM door_day WHERE date = ?1"),
        dropHours_(db, "DELETE FROM hour_day WHERE date = ?1"),
        dropDay_(db, "DELETE FROM day WHERE date = ?1"),
        addDay_(db, "INSERT INTO day VALUES (?1, ?2, ?3, ?4, ?5)"),
        addDoor_(db, "INSERT INTO door_day VALUES (?1, ?2, ?3, ?4)"),
        addHour_(db, "INSERT INTO hour_day VALUES (?1, ?2, ?3)") {}

  void write(const std::string& date, const DayCounts& day, const std::string& recordedOn) {
    dropDoors_.bind(1, date).run();
    dropHours_.bind(1, date).run();
    dropDay_.bind(1, date).run();
    addDay_.bind(1, date)
        .bind(2, logNameOf(day.logName))
        .bind(3, day.linesRead)
        .bind(4, day.unshown)
        .bind(5, recordedOn)
        .run();
    for (const auto& [program, door] : doorRows(day)) {
      addDoor_.bind(1, date).bind(2, program).bind(3, door.first).bind(4, door.second).run();
    }
    for (int hour = 0; hour < 24; ++hour) {
      addHour_.bind(1, date)
          .bind(2, std::int64_t{hour})
          .bind(3, day.hours[static_cast<std::size_t>(hour)])
          .run();
    }
  }

  // The door rows of a day by program (UTF-8): display name and launches.
  // Doors whose names differ only in case match the same lines, so they
  // have the same launches: one row keeps them, under the first spelling.
  static std::map<std::string, std::pair<std::string, std::int64_t>> doorRows(
      const DayCounts& day) {
    std::map<std::string, std::pair<std::string, std::int64_t>> rows;
    std::set<std::string> programs;
    for (const DoorDayCount& door : day.doors) {
      if (!programs.insert(upperAscii(door.programFileName)).second) continue;
      rows.emplace(cp437TextToUtf8(door.programFileName),
                   std::pair(cp437TextToUtf8(door.displayName), door.launches));
    }
    return rows;
  }

 private:
  Statement dropDoors_;
  Statement dropHours_;
  Statement dropDay_;
  Statement addDay_;
  Statement addDoor_;
  Statement addHour_;
};

// The days into an open write transaction. A day that was read replaces
// every row of its date; a day whose log was missing leaves its date alone.
void writeDays(const Connection& db, const std::vector<DayCounts>& days,
               const CalendarDate& runDate) {
  DayRows rows(db);
  const std::string recordedOn = IsoDateText(runDate);
  for (const DayCounts& day : days) {
    if (!day.found) continue;
    rows.write(IsoDateText(runDate, day.dayIndex), day, recordedOn);
  }
}

void takeSchema(const Connection& db);

// Everything from BEGIN to COMMIT; whatever fails on the way is rolled
// back, so the database stays as it was.
void writeTransaction(Connection& db, const std::vector<DayCounts>& days,
                      const CalendarDate& runDate) {
  // A journal that is kept until the commit is complete: a run killed at
  // any moment leaves what was there before, rolled back by the next
  // program that opens the file, or everything of this run.
  db.exec("PRAGMA synchronous = FULL");
  db.exec("PRAGMA foreign_keys = ON");
  db.exec("BEGIN IMMEDIATE");
  try {
    takeSchema(db);
    writeDays(db, days, runDate);
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Inside the write transaction: the history's schema, checked, or made in
// an empty database.
void takeSchema(const Connection& db) {
  {
    Statement version(db, "PRAGMA user_version");
    const std::int64_t schema = version.run();
    Statement objects(db, "SELECT count(*) FROM sqlite_master");
    const std::int64_t tables = objects.run();
    if (schema > kHistorySchemaVersion) {
      refuse(kPathFileAccessError, "schema version " + std::to_string(schema) +
                                       " is newer than this program writes (" +
                                       std::to_string(kHistorySchemaVersion) + ")");
    }
    if (schema != kHistorySchemaVersion) {
      // An empty database (a file of no bytes, say) takes the schema; any
      // other without the history's version is somebody else's.
      if (schema != 0 || tables != 0) {
        refuse(kPathFileAccessError,
               "not a history database (schema version " + std::to_string(schema) + ")");
      }
      db.exec(kHistorySchema);
      db.exec(("PRAGMA user_version = " + std::to_string(kHistorySchemaVersion)).c_str());
    }
  }
}

}  // namespace

HistoryRecorder::HistoryRecorder(std::string file, int waitMilliseconds)
    : file_(std::move(file)),
      // SQLite takes a name that begins with "file:" for a URI, whose
      // ? and # mean something; with ./ before it it is the file named.
      path_(file_.starts_with("file:") ? "./" + file_ : file_),
      waitMilliseconds_(waitMilliseconds) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file_, error);
  hostPath_ = error ? file_ : absolute.lexically_normal().string();
}

void HistoryRecorder::record(const std::vector<DayCounts>& days, const CalendarDate& runDate) {
  for (const DayCounts& day : days) {
    if (day.found && !day.exact) {
      refuse(kOverflow, "a count reached 16777216, beyond which the board's totals lose launches");
    }
  }
  const NamedFile target = inspectNamedFile(path_);
  switch (target.kind) {
    case NamedFile::Kind::kRegular:
      recordInto(guardedDatabaseName(path_), days, runDate);
      return;
    case NamedFile::Kind::kMissing:
      create(guardedDatabaseName(path_), days, runDate);
      return;
    case NamedFile::Kind::kDanglingLink:
      refuse(kPathFileAccessError, "a link to a file that does not exist");
    case NamedFile::Kind::kUnreachable:
      refuse(kPathFileAccessError, target.reason);
    case NamedFile::Kind::kDirectory:
    case NamedFile::Kind::kOther:
      break;
  }
  refuse(kPathFileAccessError, "not a regular file");
}

void HistoryRecorder::recordInto(const std::string& path, const std::vector<DayCounts>& days,
                                 const CalendarDate& runDate) const {
  Connection db(path, waitMilliseconds_);
  writeTransaction(db, days, runDate);
  db.close();
}

// A new database is written whole under a name of its own beside the
// target and then linked to the target's name, which fails rather than
// replace a database another run created meanwhile (that one is then
// recorded into). The name thus never stands for a half-made file.
void HistoryRecorder::create(const std::string& path, const std::vector<DayCounts>& days,
                             const CalendarDate& runDate) const {
  const std::string aside = createAsideOf(path);
  bool placed = false;
  try {
    Connection db(aside, waitMilliseconds_);
    writeTransaction(db, days, runDate);
    db.close();
    placed = placeWithoutReplacing(aside, path);
  } catch (...) {
    removeIfThere(aside);
    removeIfThere(aside + "-journal");
    throw;
  }
  if (!placed) {
    removeIfThere(aside);
    recordInto(path, days, runDate);
  }
}

// ---- An import: one transaction over many logs ----

struct HistoryRecorder::Import {
  Import(const std::string& path, int wait) : db(path, wait) {}
  Connection db;
  std::string aside;   // the new database being made, to be put at target
  std::string target;  // empty when the database existed
  std::string recordedOn;
  std::unique_ptr<DayRows> rows;
  std::unique_ptr<Statement> storedDay;
  std::unique_ptr<Statement> storedDoors;
  std::unique_ptr<Statement> storedHours;
};

HistoryRecorder::~HistoryRecorder() { abandon(); }

void HistoryRecorder::begin(const CalendarDate& importDate) {
  abandon();
  const NamedFile target = inspectNamedFile(path_);
  std::string path;
  std::string aside;
  switch (target.kind) {
    case NamedFile::Kind::kRegular:
      path = guardedDatabaseName(path_);
      break;
    case NamedFile::Kind::kMissing:
      path = guardedDatabaseName(path_);
      aside = createAsideOf(path);
      break;
    case NamedFile::Kind::kDanglingLink:
      refuse(kPathFileAccessError, "a link to a file that does not exist");
    case NamedFile::Kind::kUnreachable:
      refuse(kPathFileAccessError, target.reason);
    case NamedFile::Kind::kDirectory:
    case NamedFile::Kind::kOther:
      refuse(kPathFileAccessError, "not a regular file");
  }
  try {
    import_ = std::make_unique<Import>(aside.empty() ? path : aside, waitMilliseconds_);
    if (!aside.empty()) {
      import_->aside = aside;
      import_->target = path;
    }
    Connection& db = import_->db;
    db.exec("PRAGMA synchronous = FULL");
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("BEGIN IMMEDIATE");
    takeSchema(db);
    import_->recordedOn = IsoDateText(importDate);
    import_->rows = std::make_unique<DayRows>(db);
    import_->storedDay =
        std::make_unique<Statement>(db, "SELECT lines_read, unshown FROM day WHERE date = ?1");
    import_->storedDoors = std::make_unique<Statement>(
        db,
        "SELECT program, display_name, launches FROM door_day WHERE date = ?1 ORDER BY program");
    import_->storedHours = std::make_unique<Statement>(
        db, "SELECT launches FROM hour_day WHERE date = ?1 ORDER BY hour");
  } catch (...) {
    abandon();
    if (!aside.empty()) removeIfThere(aside);
    throw;
  }
}

DayImport::Outcome HistoryRecorder::offer(const DayCounts& day, const CalendarDate& date) {
  Import& in = *import_;
  const std::string key = IsoDateText(date);
  Statement& stored = *in.storedDay;
  stored.bind(1, key);
  if (!stored.next()) {
    stored.reset();
    in.rows->write(key, day, in.recordedOn);
    return Outcome::kImported;
  }
  const std::int64_t lines = stored.integer(0);
  const std::int64_t unshown = stored.integer(1);
  stored.reset();
  // A log only grows: one with fewer lines than the stored day is an
  // earlier copy of it.
  if (lines > day.linesRead) return Outcome::kKept;
  // The same counts again leave the rows as they are, so that an archive
  // imported twice leaves the store row for row the same.
  bool same = lines == day.linesRead && unshown == day.unshown;
  if (same) {
    auto doors = DayRows::doorRows(day);
    SqliteStatement& storedDoors = in.storedDoors->bind(1, key);
    std::size_t count = 0;
    while (storedDoors.next()) {
      const auto found = doors.find(std::string(storedDoors.text(0)));
      if (found == doors.end() || found->second.first != storedDoors.text(1) ||
          found->second.second != storedDoors.integer(2)) {
        same = false;
      }
      ++count;
    }
    storedDoors.reset();
    if (count != doors.size()) same = false;
    SqliteStatement& storedHours = in.storedHours->bind(1, key);
    for (std::size_t hour = 0; storedHours.next(); ++hour) {
      if (hour >= day.hours.size() || storedHours.integer(0) != day.hours[hour]) same = false;
    }
    storedHours.reset();
  }
  if (same) return Outcome::kKept;
  in.rows->write(key, day, in.recordedOn);
  return Outcome::kReplaced;
}

void HistoryRecorder::commit() {
  Import& in = *import_;
  in.rows.reset();
  in.storedDay.reset();
  in.storedDoors.reset();
  in.storedHours.reset();
  try {
    in.db.exec("COMMIT");
    in.db.close();
  } catch (...) {
    abandon();
    throw;
  }
  const std::string aside = in.aside;
  const std::string target = in.target;
  import_.reset();
  if (aside.empty()) return;
  bool placed = false;
  try {
    placed = placeWithoutReplacing(aside, target);
  } catch (...) {
    removeIfThere(aside);
    removeIfThere(aside + "-journal");
    throw;
  }
  if (!placed) {
    removeIfThere(aside);
    refuse(kPathFileAccessError, "another program created the database during the import");
  }
}

void HistoryRecorder::abandon() noexcept {
  if (!import_) return;
  const std::string aside = import_->aside;
  import_->rows.reset();
  import_->storedDay.reset();
  import_->storedDoors.reset();
  import_->storedHours.reset();
  if (import_->db.handle() != nullptr) {
    sqlite3_exec(import_->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  import_.reset();
  if (!aside.empty()) {
    removeIfThere(aside);
    removeIfThere(aside + "-journal");
  }
}

}  // namespace kestramo
