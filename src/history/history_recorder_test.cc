// The 2^24 rule on the history's side: a day is inexact once any of the
// board's totals reaches 2^24, and an inexact day is never stored. And what
// an imported log does to a day stored before.
#include "history/history_recorder.h"

#include <gtest/gtest.h>

#include "history/history_store.h"
#include "logs/day_counts.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

TEST(HistoryRecorder, ADayIsExactOnlyWhileEveryTotalStaysBelowTwoToThe24) {
  constexpr float kLimit = 16777216;
  const struct {
    const char* name;
    float lines, door, cell;  // the totals after the first log
    bool exact;
  } cases[] = {
      {"every total just below", kLimit - 1, kLimit - 1, kLimit - 1, true},
      {"the run's lines at 2^24", kLimit, 5, 5, false},
      {"a door at 2^24", 9, kLimit, 5, false},
      {"an hour at 2^24", 9, 5, kLimit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatsConfig config;
    config.doorCount = 1;
    config.doorTable[1].programFileName = "A.BAT";
    LogState state;
    DayCounter counter(config, state);
    state.lineCount = c.lines;
    config.doorTable[1].usageCount = c.door;
    state.hours[21] = c.cell;
    counter.logDone(
        {.dayIndex = 1, .name = "SYSOP1.LOG", .found = true, .linesRead = 9, .linesDate = {}});
    // A later log adds nothing, yet a total stuck at 2^24 keeps it inexact.
    counter.logDone(
        {.dayIndex = 0, .name = "SYSOP.LOG", .found = true, .linesRead = 0, .linesDate = {}});
    ASSERT_EQ(counter.days().size(), 2u);
    EXPECT_EQ(counter.days()[0].exact, c.exact);
    EXPECT_EQ(counter.days()[1].exact, c.exact);
    if (c.exact) {
      EXPECT_EQ(counter.days()[0].doors[0].launches, kLimit - 1);
    }
  }
}

TEST(HistoryRecorder, AnInexactDayIsRefusedAndNothingIsStored) {
  test_support::ScratchDirectory scratch;
  const std::string store = scratch.path() + "/history.db";
  DayCounts exact;
  exact.dayIndex = 1;
  exact.logName = "LOGS\\SYSOP1.LOG";
  exact.found = true;
  DayCounts inexact = exact;
  inexact.dayIndex = 0;
  inexact.logName = "LOGS\\SYSOP.LOG";
  inexact.exact = false;
  DayCounts missing = inexact;
  missing.found = false;
  HistoryRecorder recorder(store);
  const RecordingBoard board{"Title", "C:\\BBS\\LOGS"};
  try {
    recorder.record({exact, inexact}, CalendarDate{2026, 12, 25}, board);
    ADD_FAILURE() << "an inexact day was recorded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kOverflow);
    EXPECT_EQ(failure.reason(),
              "a count reached 16777216, beyond which the board's totals lose launches");
  }
  EXPECT_FALSE(scratch.exists("history.db"));
  // A log that was not there counted nothing, exact or not.
  recorder.record({exact, missing}, CalendarDate{2026, 12, 25}, board);
  EXPECT_TRUE(scratch.exists("history.db"));
}

// A log of a stored date replaces the day when it holds at least as many
// lines; the same counts again are kept, so that nothing is written.
TEST(HistoryRecorder, AStoredDayGivesWayToALogOfAtLeastAsManyLines) {
  using Outcome = DayImport::Outcome;
  const CalendarDate date{2026, 12, 24};
  const RecordingBoard board{"Title", "C:\\BBS\\LOGS"};
  const auto log = [](std::int64_t lines, std::int64_t launches) {
    DayCounts day;
    day.logName = "SYSOP.LOG";
    day.found = true;
    day.linesRead = lines;
    day.doors = {{"A.BAT", "Door A", launches}};
    day.hours[10] = launches;
    return day;
  };
  const auto offered = [&](HistoryRecorder& recorder, const DayCounts& day) {
    Outcome outcome{};
    recorder.importDays(CalendarDate{2026, 12, 25}, board,
                        [&](DayImport::Days& days) { outcome = days.offer(day, date); });
    return outcome;
  };
  const struct {
    const char* name;
    std::int64_t lines, launches;  // the log offered over a day of 100 lines, 7 launches
    Outcome outcome;
    std::int64_t storedLines, storedLaunches;
  } cases[] = {
      {"fewer lines: an earlier copy of the day", 99, 9, Outcome::kKept, 100, 7},
      {"as many lines and the same counts", 100, 7, Outcome::kKept, 100, 7},
      {"as many lines and other counts", 100, 9, Outcome::kReplaced, 100, 9},
      {"more lines", 101, 7, Outcome::kReplaced, 101, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchDirectory scratch;
    const std::string file = scratch.path() + "/history.db";
    HistoryRecorder recorder(file);
    ASSERT_EQ(offered(recorder, log(100, 7)), Outcome::kImported);
    EXPECT_EQ(offered(recorder, log(c.lines, c.launches)), c.outcome);
    const HistoryStore store(file, HistoryStore::Access::kRead, 0);
    RecordedDays days(store, {"2026-12-24", "2026-12-24"});
    RecordedDay day;
    ASSERT_TRUE(days.next(day));
    EXPECT_EQ(day.linesRead, c.storedLines);
    ASSERT_EQ(day.doors.size(), 1u);
    EXPECT_EQ(day.doors[0].launches, c.storedLaunches);
    EXPECT_EQ(day.hours[10], c.storedLaunches);
    EXPECT_FALSE(days.next(day));
  }
}

}  // namespace
}  // namespace kestramo
