// Nights of rotating logs, run in memory and recorded into a real history
// database, checked day by day against the logs themselves, and a night
// read twice; and the date each day log stands for. In process, so that
// they run on every host the history is built for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "history/history_recorder.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "platform/memory/memory_platform.h"
#include "run/run_statistics.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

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

// ---- A board that rotates its logs at 04:00, and the nightly run at 00:05 ----

// Day k is the log the board opened at 04:00 on the day before night k, the
// date its lines carry until midnight; a session past midnight writes the
// next date until the rotation. SYSOP.LOG at 00:05 is that day's log so far:
// its name implies the run's date, a day too late.
CalendarDate boardDay(int k) { return DaysBefore(kNights[k], 1); }

std::string clockTime(int minuteOfDay) {
  const int hour = minuteOfDay / 60 % 24;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minuteOfDay % 60,
                hour < 12 ? "am" : "pm");
  return text;
}

std::string weekdayName(const CalendarDate& date) {
  static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  using namespace std::chrono;
  const sys_days day{year{date.year} / month{static_cast<unsigned>(date.month)} /
                     static_cast<unsigned>(date.day)};
  return kWeekdays[weekday{day}.c_encoding()];
}

constexpr int kFromRotation = 4 * 60;    // the minute of the day the board rotates
constexpr int kRunMinute = 24 * 60 + 5;  // 00:05 the next day, from midnight of day k

DayLog rotatedLog(int k, bool whole) {
  std::minstd_rand random(static_cast<unsigned>(k) + 101);
  const std::string today = DateText(boardDay(k));
  const std::string tomorrow = DateText(kNights[k]);
  // Minutes from midnight of day k, from the rotation to the next one.
  std::vector<int> starts;
  for (int i = 0, n = 40 + (k * 7) % 17; i < n; ++i) {
    starts.push_back(kFromRotation + static_cast<int>(random() % (24 * 60)));
  }
  std::sort(starts.begin(), starts.end());
  DayLog log;
  log.lines = {"------------------------------------------------------------------------",
               "  Night Owl Board  -  SysOp log for " + weekdayName(boardDay(k)) + " " + today,
               "------------------------------------------------------------------------", ""};
  const auto dateAt = [&](int minute) { return minute < 24 * 60 ? today : tomorrow; };
  const int end = whole ? kFromRotation + 24 * 60 : kRunMinute;
  for (const int start : starts) {
    if (start >= end) break;
    const int door = static_cast<int>(random() % 4);
    log.lines.push_back("Logon node 1: Night Heron (caller #4295) at " + clockTime(start));
    log.lines.push_back(std::string("   Opened door ") + kPrograms[door] + ".BAT 1 on " +
                        dateAt(start) + " at " + clockTime(start));
    ++log.doors[static_cast<std::size_t>(door)];
    ++log.hours[static_cast<std::size_t>(start / 60 % 24)];
    const int back = start + 1 + static_cast<int>(random() % 40);
    if (back < end) {
      log.lines.push_back("   Returned on " + dateAt(back) + " at " + clockTime(back) + ". Spent " +
                          std::to_string(back - start) + " minutes 0 seconds.");
    }
  }
  return log;
}

std::string logName(int index) {
  return index == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(index) + ".LOG";
}

// Night n reads days n to n - 6, each under the name the board gave it
// then; the one line on standard error names every log with both dates.
void runRotatedNight(int night, const std::string& database) {
  MemoryPlatform platform;
  platform.date = kNights[night];
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration() + kDoors);
  std::string notice;
  for (int index = 0; index < 7 && index <= night; ++index) {
    const int day = night - index;
    platform.files.addFile("/bbs/LOGS/" + logName(index),
                           crlfLines(rotatedLog(day, index > 0).lines));
    notice += (index == 0 ? "" : ", ") + logName(index) + " holds " + DateText(boardDay(day)) +
              ", not " + DateText(DaysBefore(kNights[night], index));
  }
  HistoryRecorder recorder(database);
  RunOptions options;
  options.history = &recorder;
  options.quiet = night % 2 == 1;
  ASSERT_EQ(runStatistics(platform, options), 0) << platform.diagnostics;
  EXPECT_EQ(platform.diagnostics,
            "kestramo: recording the history: " + notice + ": recorded by their lines\n");
}

TEST(HistoryRecording, ABoardRotatingAfterTheNightlyRunKeepsEveryDayUnderItsOwnDate) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  for (int night = 0; night < kNightCount; ++night) {
    SCOPED_TRACE(kDates[night]);
    runRotatedNight(night, database);
    // Each day as its latest read found it, whole from the night after.
    std::vector<std::string> expected;
    for (int day = 0; day <= night; ++day) {
      const int last = std::min(night, day + 6);
      const DayLog log = rotatedLog(day, last > day);
      std::string doors;
      for (std::size_t d = 0; d < 4; ++d) {
        doors += (d == 0 ? "" : " ") + std::to_string(log.doors[d]);
      }
      std::string hours;
      for (std::size_t h = 0; h < 24; ++h) {
        hours += (h == 0 ? "" : " ") + std::to_string(log.hours[h]);
      }
      expected.push_back(IsoDateText(boardDay(day)) + "|" + logName(last - day) + "|" +
                         std::to_string(log.lines.size()) + "|" + kDates[last] + "|" + doors + "|" +
                         hours);
    }
    EXPECT_EQ(Database(database).rows(
                  "SELECT date, log_name, lines_read, recorded_on,"
                  " (SELECT group_concat(launches, ' ') FROM"
                  "  (SELECT launches FROM door_day d WHERE d.date = day.date ORDER BY program)),"
                  " (SELECT group_concat(launches, ' ') FROM"
                  "  (SELECT launches FROM hour_day h WHERE h.date = day.date ORDER BY hour))"
                  " FROM day ORDER BY date"),
              expected);
  }
}

// The sample board's logs, from March 1996, read on Christmas Day 2026: they
// are recorded under the days their lines carry, and the run says so.
TEST(HistoryRecording, OldLogsAreRecordedUnderTheDatesTheirLinesCarry) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  MemoryPlatform platform;
  placeSampleBoard(platform);
  HistoryRecorder recorder(database);
  RunOptions options;
  options.history = &recorder;
  ASSERT_EQ(runStatistics(platform, options), 0) << platform.diagnostics;
  EXPECT_EQ(Database(database).rows("SELECT date, log_name, recorded_on FROM day ORDER BY date"),
            (std::vector<std::string>{
                "1996-03-08|SYSOP6.LOG|2026-12-25", "1996-03-09|SYSOP5.LOG|2026-12-25",
                "1996-03-11|SYSOP3.LOG|2026-12-25", "1996-03-12|SYSOP2.LOG|2026-12-25",
                "1996-03-13|SYSOP1.LOG|2026-12-25", "1996-03-14|SYSOP.LOG|2026-12-25"}));
  EXPECT_EQ(platform.diagnostics,
            "kestramo: recording the history: SYSOP.LOG holds 03-14-1996, not 12-25-2026, "
            "SYSOP1.LOG holds 03-13-1996, not 12-24-2026, SYSOP2.LOG holds 03-12-1996, not "
            "12-23-2026, SYSOP3.LOG holds 03-11-1996, not 12-22-2026, SYSOP5.LOG holds "
            "03-09-1996, not 12-20-2026, SYSOP6.LOG holds 03-08-1996, not 12-19-2026: recorded "
            "by their lines\n");
}

// Two logs of one run that carry one date (a board that rotated twice that
// day): SYSOP.LOG, written last, is that day; SYSOP1.LOG is not recorded, and
// the JSON counts and the line on standard error say so. SYSOP2.LOG has no
// dated line and takes its name's date.
TEST(HistoryRecording, OfTwoLogsOfOneDateTheOneWrittenLastIsTheDay) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  MemoryPlatform platform;
  platform.date = CalendarDate{1996, 3, 14};
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration() + kDoors);
  platform.files.addFile("/bbs/LOGS/SYSOP.LOG",
                         crlfLines({"Opened door D1.BAT 1 on 03-14-1996 at 9:00 pm",
                                    "Opened door D2.BAT 1 on 03-14-1996 at 9:10 pm"}));
  platform.files.addFile("/bbs/LOGS/SYSOP1.LOG",
                         crlfLines({"SysOp log for Thursday 03-14-1996",
                                    "Opened door D3.BAT 1 on 03-14-1996 at 1:00 am"}));
  platform.files.addFile("/bbs/LOGS/SYSOP2.LOG", crlfLines({"Opened door D4.BAT at 10:00"}));
  platform.arguments = "2";
  HistoryRecorder recorder(database);
  RunOptions options;
  options.history = &recorder;
  options.jsonFile = "COUNTS.JSON";
  ASSERT_EQ(runStatistics(platform, options), 0) << platform.diagnostics;
  EXPECT_EQ(Database(database).rows("SELECT date, log_name, lines_read FROM day ORDER BY date"),
            (std::vector<std::string>{"1996-03-12|SYSOP2.LOG|1", "1996-03-14|SYSOP.LOG|2"}));
  EXPECT_EQ(platform.diagnostics,
            "kestramo: recording the history: SYSOP1.LOG holds 03-14-1996 as SYSOP.LOG does: not "
            "recorded\n");
  const std::string json = platform.files.contents("/bbs/COUNTS.JSON");
  EXPECT_NE(json.find("\"index\": 1,\n      \"name\": \"LOGS\\\\SYSOP1.LOG\",\n      "
                      "\"date\": \"1996-03-14\",\n      \"name_date\": \"1996-03-13\",\n"
                      "      \"date_taken_by\": 0,"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace kestramo::test_support
