// A connection of the history tests' own to a database, for looking at its
// rows and for holding it locked.
#ifndef KESTRAMO_TESTS_HISTORY_ROWS_H_
#define KESTRAMO_TESTS_HISTORY_ROWS_H_

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace kestramo::test_support {

// The database's directory, of this process alone and removed after; the
// scratch directories of the binary runs are the POSIX host's.
class DatabaseDirectory {
 public:
  DatabaseDirectory() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("kestramo-history-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~DatabaseDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DatabaseDirectory(const DatabaseDirectory&) = delete;
  DatabaseDirectory& operator=(const DatabaseDirectory&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> list() const { return sortedNames(path_); }

 private:
  std::filesystem::path path_;
};

class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  ~Database() { sqlite3_close_v2(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Each row as its columns joined by '|'; an error as "error: ...".
  std::vector<std::string> rows(const std::string& sql) const {
    std::vector<std::string> result;
    char* error = nullptr;
    const int code = sqlite3_exec(
        db_, sql.c_str(),
        [](void* out, int columns, char** values, char**) {
          std::string row;
          for (int c = 0; c < columns; ++c) {
            if (c > 0) row += '|';
            row += values[c] != nullptr ? values[c] : "NULL";
          }
          static_cast<std::vector<std::string>*>(out)->push_back(row);
          return 0;
        },
        &result, &error);
    if (code != SQLITE_OK) result.push_back(std::string("error: ") + (error ? error : "?"));
    sqlite3_free(error);
    return result;
  }
  // Every row of the three tables, in key order.
  std::vector<std::string> dump() const {
    std::vector<std::string> all = rows("SELECT 'day', * FROM day ORDER BY date");
    for (const char* table : {"SELECT 'door', * FROM door_day ORDER BY date, program",
                              "SELECT 'hour', * FROM hour_day ORDER BY date, hour"}) {
      const std::vector<std::string> more = rows(table);
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace kestramo::test_support

#endif  // KESTRAMO_TESTS_HISTORY_ROWS_H_
