// Nights of rotating logs, run in memory and recorded into a real history
// database, checked day by day against the logs themselves, and a night
// read twice; and the date each day log stands for. In process, so that
// they run on every host the history is built for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "history/history_recorder.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "platform/memory_platform.h"
#include "run/run_statistics.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

// The database's directory, of this process alone and removed after; the
// scratch directories of the binary runs are the POSIX host's.
class DatabaseDirectory {
 public:
  DatabaseDirectory() {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("kestramo-nights-" + std::to_string(seed()));
    fs::create_directories(path_);
  }
  ~DatabaseDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  DatabaseDirectory(const DatabaseDirectory&) = delete;
  DatabaseDirectory& operator=(const DatabaseDirectory&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> list() const { return sortedNames(path_); }

 private:
  fs::path path_;
};

TEST(HistoryDates, ALogStandsForTheRunsDateLessItsDayIndex) {
  const struct {
    CalendarDate run;
    int index;
    const char* date;
  } cases[] = {
      {{1996, 12, 25}, 3, "1996-12-22"}, {{1996, 3, 1}, 1, "1996-02-29"},
      {{1997, 3, 1}, 1, "1997-02-28"},   {{1900, 3, 1}, 1, "1900-02-28"},
      {{2000, 3, 1}, 1, "2000-02-29"},   {{2027, 1, 3}, 6, "2026-12-28"},
      {{2026, 12, 25}, 0, "2026-12-25"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateText(c.run, c.index), c.date) << c.date;
}

// ---- Nights of rotating logs, in memory, recorded into a real database ----

// The doors of the board: d1 differs from D1 only in case, so it matches
// the same lines and is one row of the history; door 2's name is code page
// 437 (0x82 is e acute).
const char kDoors[] = "D1,Door One\r\nD2,Caf\x82 Door\r\nD3,Three\r\nD4,Four\r\nd1,Again\r\n";
const char* const kPrograms[] = {"D1", "D2", "D3", "D4"};
// A program file name without its extension is the board's .BAT.
const char* const kStored[] = {"D1.BAT", "D2.BAT", "D3.BAT", "D4.BAT"};
const char* const kNames[] = {"Door One", "Caf\xc3\xa9 Door", "Three", "Four"};

// Night n runs on kNights[n]: through the end of February of a leap year.
const CalendarDate kNights[] = {{1996, 2, 26}, {1996, 2, 27}, {1996, 2, 28}, {1996, 2, 29},
                                {1996, 3, 1},  {1996, 3, 2},  {1996, 3, 3},  {1996, 3, 4},
                                {1996, 3, 5},  {1996, 3, 6}};
const char* const kDates[] = {"1996-02-26", "1996-02-27", "1996-02-28", "1996-02-29", "1996-03-01",
                              "1996-03-02", "1996-03-03", "1996-03-04", "1996-03-05", "1996-03-06"};
constexpr int kNightCount = 10;

// What a day log holds, line by line, and what those lines count.
struct DayLog {
  std::vector<std::string> lines;
  std::array<int, 4> doors{};
  std::array<int, 24> hours{};
  int unshown = 0;
};

// The log of day d; at the night of day d itself the board has written only
// the first half of it (the callers of the evening are still to come).
DayLog dayLog(int day, bool whole) {
  std::minstd_rand random(static_cast<unsigned>(day) + 1);
  const int total = 30 + (day * 7) % 20;
  DayLog log;
  for (int i = 0; i < (whole ? total : total / 2); ++i) {
    const unsigned x = random();
    if (x % 3 == 0) {
      log.lines.push_back("   Read messages in area 3");
      continue;
    }
    const int door = static_cast<int>(x / 3 % 4);
    const int hour = static_cast<int>(x / 12 % 24);
    char line[64];
    // A time that rounds to hour 0 without being 0 counts in the cell the
    // time bulletin leaves out.
    if (day % 4 == 1 && i == 2) {
      std::snprintf(line, sizeof line, "   Opened door %s.BAT at .4:10", kPrograms[door]);
      ++log.unshown;
    } else {
      std::snprintf(line, sizeof line, "   Opened door %s.BAT at %02d:%02u", kPrograms[door], hour,
                    x % 60);
      ++log.hours[static_cast<std::size_t>(hour)];
    }
    log.lines.push_back(line);
    ++log.doors[static_cast<std::size_t>(door)];
  }
  return log;
}

// At night 4 the board lost SYSOP1.LOG, day 3's only whole read until
// night 5 finds it again as SYSOP2.LOG.
bool present(int night, int day) { return !(night == 4 && day == 3); }

void placeNight(MemoryPlatform& platform, int night) {
  platform.date = kNights[night];
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration() + kDoors);
  for (int index = 0; index < 7 && index <= night; ++index) {
    const int day = night - index;
    if (!present(night, day)) continue;
    const std::string name = index == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(index) + ".LOG";
    platform.files.addFile("/bbs/LOGS/" + name, crlfLines(dayLog(day, index > 0).lines));
  }
}

// The line a night ends with: the days its logs were found for, the first
// and the last (mm-dd-yyyy).
std::string recordedLine(int night) {
  int days = 0;
  int first = night;
  for (int day = std::max(0, night - 6); day <= night; ++day) {
    if (!present(night, day)) continue;
    ++days;
    first = std::min(first, day);
  }
  const auto boardDate = [](const char* iso) {
    const std::string date = iso;
    return date.substr(5, 2) + "-" + date.substr(8, 2) + "-" + date.substr(0, 4);
  };
  return "History: " + std::to_string(days) + (days == 1 ? " day recorded, " : " days recorded, ") +
         boardDate(kDates[first]) + (days == 1 ? "" : " to " + boardDate(kDates[night])) + "\r\n";
}

// A night with the history against the same night without it: the same
// bulletins and the same transcript, but for its last line, which names the
// days recorded; a quiet night says nothing of them.
void runNight(int night, const std::string& database) {
  MemoryPlatform plain;
  placeNight(plain, night);
  ASSERT_EQ(runStatistics(plain), 0) << plain.diagnostics;
  MemoryPlatform platform;
  placeNight(platform, night);
  HistoryRecorder recorder(database);
  RunOptions options;
  options.history = &recorder;
  options.quiet = night == 1;
  ASSERT_EQ(runStatistics(platform, options), 0) << platform.diagnostics;
  EXPECT_EQ(platform.files.contents("/bbs/D.ANS"), plain.files.contents("/bbs/D.ANS"));
  EXPECT_EQ(platform.files.contents("/bbs/T.ANS"), plain.files.contents("/bbs/T.ANS"));
  EXPECT_EQ(platform.screenOutput.output,
            options.quiet ? "" : plain.screenOutput.output + recordedLine(night));
}

// The rows every day should have after night n, from the logs alone: a day
// holds what its latest read found.
std::vector<std::string> expectedRows(int night) {
  std::vector<std::string> days, doors, hours;
  for (int day = 0; day <= night; ++day) {
    int last = std::min(night, day + 6);
    while (!present(last, day)) --last;
    const DayLog log = dayLog(day, last > day);
    const std::string date = kDates[day];
    const int index = last - day;
    days.push_back("day|" + date + "|" +
                   (index == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(index) + ".LOG") + "|" +
                   std::to_string(log.lines.size()) + "|" + std::to_string(log.unshown) + "|" +
                   kDates[last]);
    for (std::size_t d = 0; d < 4; ++d) {
      doors.push_back("door|" + date + "|" + kStored[d] + "|" + kNames[d] + "|" +
                      std::to_string(log.doors[d]));
    }
    for (std::size_t h = 0; h < 24; ++h) {
      hours.push_back("hour|" + date + "|" + std::to_string(h) + "|" +
                      std::to_string(log.hours[h]));
    }
  }
  std::vector<std::string> all = days;
  all.insert(all.end(), doors.begin(), doors.end());
  all.insert(all.end(), hours.begin(), hours.end());
  return all;
}

TEST(HistoryRecording, TenNightsOfRotatingLogsKeepEveryDayAsItsLogsCount) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  for (int night = 0; night < kNightCount; ++night) {
    SCOPED_TRACE(kDates[night]);
    runNight(night, database);
    EXPECT_EQ(Database(database).dump(), expectedRows(night));
  }
  EXPECT_EQ(Database(database).rows("PRAGMA user_version"),
            std::vector<std::string>{std::to_string(kHistorySchemaVersion)});
  EXPECT_EQ(Database(database).rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});

  // The same night again: nothing is counted twice, row for row.
  const std::vector<std::string> before = Database(database).dump();
  runNight(kNightCount - 1, database);
  EXPECT_EQ(Database(database).dump(), before);
  // No file is left beside the database.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"history.db"});
}

}  // namespace
}  // namespace kestramo::test_support
