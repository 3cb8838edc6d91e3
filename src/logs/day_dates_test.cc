/*
 * Runs a table of made-up runs through dayDates and dayDatesNotice and compares both results as
 * text. daysOf builds the counts that a real walk would supply, and recordedDates folds the
 * decisions into one string, so that each case fits in a few lines.
 */
#include "logs/day_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestramo {
namespace {

// What a case has to say about one log; linesDate is empty for a log without a dated line.
struct Log {
  int index;
  bool found;
  std::optional<CalendarDate> linesDate;
};

std::vector<DayCounts> daysOf(const std::vector<Log>& logs) {
  std::vector<DayCounts> days;
  for (const Log& log : logs) {
    DayCounts day;
    day.dayIndex = log.index;
    // Spelled as the walk spells it, directory included, so the notices also show that the
    // directory is cut off.
    day.logName =
        log.index == 0 ? "LOGS\\SYSOP.LOG" : "LOGS\\SYSOP" + std::to_string(log.index) + ".LOG";
    day.found = log.found;
    day.linesDate = log.linesDate;
    days.push_back(day);
  }
  return days;
}

// Each log's date, "-" for one not recorded.
std::string recordedDates(const std::vector<DayDate>& dates) {
  std::string text;
  for (const DayDate& date : dates) {
    if (!text.empty()) text += ' ';
    // A missing log and one whose date is taken both give "-"; the notice tells them apart, since
    // it passes over missing logs.
    text += date.recorded ? IsoDateText(date.date) : "-";
  }
  return text;
}

// The run of 25 December 2026 (a night timed before the board's rotation,
// a restored backup, a copy among the logs): where the lines win, where the
// name does, and which of two logs of one date is the day.
TEST(DayDates, TheLinesWinAndTheLogWrittenLastKeepsADate) {
  // With this run date, index 0 implies the 25th, index 1 the 24th and index 2 the 23rd. That is
  // why, in the case of two logs of one date, the third log holding the 23rd is recorded without a
  // word in the notice.
  const CalendarDate run{2026, 12, 25};
  const CalendarDate d24{2026, 12, 24};
  const CalendarDate d23{2026, 12, 23};
  const struct {
    const char* what;
    std::vector<Log> logs;
    const char* dates;
    const char* notice;
  } cases[] = {
      {"the lines agree with the names",
       {{0, true, run}, {1, true, d24}, {2, false, std::nullopt}},
       "2026-12-25 2026-12-24 -",
       ""},
      {"no dated line: the name's date",
       {{0, true, std::nullopt}, {1, true, std::nullopt}},
       "2026-12-25 2026-12-24",
       ""},
      {"the run comes before the rotation",
       {{0, true, d24}, {1, true, d23}},
       "2026-12-24 2026-12-23",
       "SYSOP.LOG holds 12-24-2026, not 12-25-2026, SYSOP1.LOG holds 12-23-2026, not "
       "12-24-2026: recorded by their lines"},
      {"logs of another year",
       {{0, true, CalendarDate{1996, 3, 14}}, {1, false, std::nullopt}},
       "1996-03-14 -",
       "SYSOP.LOG holds 03-14-1996, not 12-25-2026: recorded by their lines"},
      {"two logs of one date: the lower index is the day",
       {{0, true, d24}, {1, true, d24}, {2, true, d23}},
       "2026-12-24 - 2026-12-23",
       "SYSOP.LOG holds 12-24-2026, not 12-25-2026: recorded by their lines; SYSOP1.LOG holds "
       "12-24-2026 as SYSOP.LOG does: not recorded"},
      {"a log without a dated line meets a dated one's date",
       {{0, true, d24}, {1, true, std::nullopt}},
       "2026-12-24 -",
       "SYSOP.LOG holds 12-24-2026, not 12-25-2026: recorded by their lines; SYSOP1.LOG holds "
       "12-24-2026 as SYSOP.LOG does: not recorded"},
      {"a missing log takes no date",
       {{0, false, std::nullopt}, {1, true, run}},
       "- 2026-12-25",
       "SYSOP1.LOG holds 12-25-2026, not 12-24-2026: recorded by their lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<DayCounts> days = daysOf(c.logs);
    // The order within a case matters: the logs are handed over as listed, and the first found one
    // keeps a shared date.
    const std::vector<DayDate> dates = dayDates(days, run);
    EXPECT_EQ(recordedDates(dates), c.dates);
    EXPECT_EQ(dayDatesNotice(days, dates), c.notice);
  }
}

}  // namespace
}  // namespace kestramo
