#include "history/history_database.h"

#include <sqlite3.h>

#include "history/history_schema.h"
#include "platform/database_files.h"
#include "text/failure.h"

namespace kestramo {

namespace {

// A run that is recording holds the file for a moment; a report waits for
// it rather than failing, but not for ever.
constexpr int kBusyMilliseconds = 10000;

[[noreturn]] void refuse(sqlite3* db, int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB) throw Failure(kBadFileName, "not a database");
  // A recording run was killed and left its journal; only a writer may
  // roll it back, and reading past it would show half of that run.
  if (code == SQLITE_READONLY_ROLLBACK) {
    throw Failure(kPathFileAccessError,
                  "a recording run was cut short; the next run that records rolls it back");
  }
  if (primary == SQLITE_BUSY) {
    throw Failure(kPermissionDenied, "another run holds the database too long");
  }
  throw Failure(kPathFileAccessError, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// A file name as an SQLite URI: the characters a URI gives a meaning of
// its own are written as %XX, and an absolute name gets the empty
// authority, so that "//name" cannot read as a host.
std::string uriOf(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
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
  return uri + "?mode=ro";
}

}  // namespace

Query::Query(sqlite3* db, std::string_view sql) : SqliteStatement(db, sql, refuse) {}

HistoryDatabase::HistoryDatabase(const std::string& path) {
  // SQLite's own words for a missing file are "unable to open database
  // file"; the host's say which of the usual causes it is.
  const NamedFile named = inspectNamedFile(path);
  switch (named.kind) {
    case NamedFile::Kind::kRegular:
      break;
    case NamedFile::Kind::kMissing:
    case NamedFile::Kind::kDanglingLink:
      throw Failure(kFileNotFound, named.reason);
    case NamedFile::Kind::kUnreachable:
      throw Failure(kPathFileAccessError, named.reason);
    case NamedFile::Kind::kDirectory:
      throw Failure(kBadFileName, named.reason);
    case NamedFile::Kind::kOther:
      throw Failure(kBadFileName, "not a regular file");
  }
  // Read-only twice over: the flag, and mode=ro in the name, which SQLite
  // holds to even where a flag would let it create the file. The name has
  // no link left in it, so one that appears there now is refused.
  const int code =
      sqlite3_open_v2(uriOf(guardedDatabaseName(path)).c_str(), &db_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (code != SQLITE_OK) {
    const Failure failure(kPathFileAccessError,
                          db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    sqlite3_close(db_);
    db_ = nullptr;
    throw failure;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  try {
    // One snapshot for every query of this invocation.
    Query(db_, "BEGIN").next();
    checkSchema();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

HistoryDatabase::~HistoryDatabase() {
  if (db_ == nullptr) return;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

void HistoryDatabase::checkSchema() {
  Query version(db_, "PRAGMA user_version");
  const std::int64_t found = version.next() ? version.integer(0) : 0;
  if (found > kHistorySchemaVersion) {
    throw Failure(kBadFileName, "schema version " + std::to_string(found) +
                                    " is newer than this program reads (" +
                                    std::to_string(kHistorySchemaVersion) + ")");
  }
  Query tables(db_,
               "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
               "name IN ('day', 'door_day', 'hour_day')");
  if (found != kHistorySchemaVersion || !tables.next() || tables.integer(0) != 3) {
    throw Failure(kBadFileName,
                  "not a KESTRAMO history (schema version " + std::to_string(found) + ")");
  }
}

std::string HistoryDatabase::newestDay() const {
  Query newest(db_, "SELECT max(date) FROM day");
  if (!newest.next() || newest.isNull(0)) return {};
  return std::string(newest.text(0));
}

std::string HistoryDatabase::oldestDay() const {
  Query oldest(db_, "SELECT min(date) FROM day");
  if (!oldest.next() || oldest.isNull(0)) return {};
  return std::string(oldest.text(0));
}

std::string HistoryDatabase::periodStart(const std::string& newest, std::int64_t days) const {
  Query start(db_, "SELECT date(?1, ?2)");
  start.bind(1, newest).bind(2, std::to_string(1 - days) + " days");
  if (!start.next() || start.isNull(0)) throw Failure(kTypeMismatch, "a day recorded as " + newest);
  return std::string(start.text(0));
}

}  // namespace kestramo
