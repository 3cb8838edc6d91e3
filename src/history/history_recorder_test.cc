// The 2^24 rule on the history's side: a day is inexact once any of the
// board's totals reaches 2^24, and an inexact day is never stored.
#include "history/history_recorder.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestramo
