// The door tests' board: KESTRAMO.DAT in memory and a small store written
// row by row, as a recording run leaves it.
#ifndef KESTRAMO_DOOR_DOOR_TEST_BOARD_H_
#define KESTRAMO_DOOR_DOOR_TEST_BOARD_H_

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "io/input.h"
#include "platform/memory_platform.h"
#include "test_support.h"

namespace kestramo::door_test {

struct StoredDoor {
  std::string program;
  std::string name;  // UTF-8
  long long launches;
};

struct StoredDay {
  std::string date;
  std::vector<StoredDoor> doors;
  std::vector<std::pair<int, long long>> hours;  // (hour, launches); the others 0
};

// The worked example's board with two doors more: one whose name is not
// ASCII (0x82 is e acute) and one the store never saw.
inline std::string boardFile() {
  return test_support::exampleConfiguration() + "CAFE,Caf\x82 Noir\r\nNEWDOOR,Brand New Door\r\n";
}

inline StatsConfig boardConfig(const std::string& file = boardFile()) {
  MemoryPlatform platform;
  platform.files.addFile("/board/KESTRAMO.DAT", file);
  platform.files.setWorkingDirectory("/board");
  InputChannels inputs(platform.files);
  StatsConfig config;
  std::string name;
  readConfiguration(inputs, config, name, [] {});
  inputs.closeAll();
  return config;
}

class TestStore {
 public:
  explicit TestStore(const std::vector<StoredDay>& days) : path_(directory_.file("history.db")) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    std::string sql = historySchema() + "PRAGMA user_version = 2; BEGIN;";
    for (const StoredDay& day : days) {
      sql += "INSERT INTO day VALUES ('" + day.date + "', 'SYSOP.LOG', 10, 0, '" + day.date + "');";
      for (const StoredDoor& door : day.doors) {
        sql += "INSERT INTO door_day VALUES ('" + day.date + "', '" + door.program + "', '" +
               door.name + "', " + std::to_string(door.launches) + ");";
      }
      std::array<long long, 24> hours{};
      for (const auto& [hour, launches] : day.hours)
        hours[static_cast<std::size_t>(hour)] = launches;
      for (int hour = 0; hour < 24; ++hour) {
        sql += "INSERT INTO hour_day VALUES ('" + day.date + "', " + std::to_string(hour) + ", " +
               std::to_string(hours[static_cast<std::size_t>(hour)]) + ");";
      }
    }
    sql += "COMMIT;";
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
  const std::string& path() const { return path_; }

 private:
  test_support::DatabaseDirectory directory_;
  std::string path_;
};

// A year of a small board ending on Tuesday 2026-03-31: the 365 days start
// on 2025-04-01, the twelve months with April 2025.
inline const std::vector<StoredDay>& boardYear() {
  static const std::vector<StoredDay> kDays = {
      // Before the year: neither its months nor its days count.
      {"2024-01-01", {{"GONE.BAT", "Gone Door", 5}}, {{1, 5}}},
      {"2025-03-31", {{"STARMRCH.BAT", "Star Merchant", 100}}, {{2, 100}}},
      {"2025-04-10", {{"STARMRCH.BAT", "Star Merchant", 10}}, {{8, 1}}},
      // A Sunday, of a program KESTRAMO.DAT does not list.
      {"2025-06-01", {{"OLDDOOR.BAT", "Old Door", 7}}, {{12, 7}}},
      {"2026-01-15", {{"STARMRCH.BAT", "Star Merchant", 1}}, {{3, 2}}},
      // Two spellings of one program each hold the day's whole count.
      {"2026-03-25", {{"DICE.EXE", "Tavern Dice", 4}}, {{9, 7}}},
      {"2026-03-29",
       {{"STARMRCH.BAT", "Star Merchant", 2},
        {"starmrch.bat", "Star Merchant", 2},
        {"DICE.EXE", "Tavern Dice", 0},
        {"CAFE.BAT", "Caf\xc3\xa9 Noir", 1}},
       {{10, 4}}},
      {"2026-03-31", {{"STARMRCH.BAT", "Star Merchant", 3}}, {{21, 5}, {0, 1}}},
  };
  return kDays;
}

// A board of 45 doors D1 to D45 (test_support::doorRecords), so that the
// door bulletin and the door list take more than one screen, and forty
// days of launches of each.
inline std::string manyDoorsFile() {
  return test_support::boardConfiguration() + test_support::doorRecords(45);
}

inline std::vector<StoredDay> manyDoorsDays() {
  std::vector<StoredDay> days;
  for (int day = 1; day <= 40; ++day) {
    StoredDay stored;
    char date[32];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + (day - 1) / 28, 1 + (day - 1) % 28);
    stored.date = date;
    for (int door = 1; door <= 45; ++door) {
      const std::string number = std::to_string(door);
      stored.doors.push_back({"D" + number + ".BAT", "Door " + number, (door * day) % 7});
    }
    stored.hours = {{day % 24, day}, {(day * 5) % 24, 3}};
    days.push_back(std::move(stored));
  }
  return days;
}

}  // namespace kestramo::door_test

#endif  // KESTRAMO_DOOR_DOOR_TEST_BOARD_H_
