#include "logs/day_counts.h"

#include <gtest/gtest.h>

namespace kestramo {
namespace {

struct Board {
  Board() {
    config.doorCount = 2;
    config.doorTable[1] = {"LORD.EXE", "Legend", 0, "LORD.EXE"};
    config.doorTable[2] = {"TW2.EXE", "Trade Wars", 0, "TW2.EXE"};
  }
  // The walk's report of a log, with the lines it read added to the run's.
  DayLogEnd read(int index, float lines) {
    state.lineCountAtOpen = state.lineCount;
    state.lineCount += lines;
    return {index,
            "LOGS\\SYSOP" + std::to_string(index) + ".LOG",
            true,
            static_cast<double>(state.lineCount) - state.lineCountAtOpen,
            {}};
  }
  StatsConfig config;
  LogState state;
};

// Each log's counts are its own: the totals before the first log, a missing
// log between two read ones and the midnight cell all come out where they
// belong.
TEST(DayCounts, EachLogKeepsOnlyWhatItAdded) {
  Board board;
  board.config.doorTable[1].usageCount = 5;  // counted before the walk began
  board.state.hours[3] = 5;
  DayCounter counter(board.config, board.state);

  board.config.doorTable[1].usageCount += 3;
  board.state.hours[24] += 2;
  board.state.hours[5] += 1;
  board.state.hours[0] += 1;
  counter.logDone(board.read(0, 40));
  counter.logDone({1, "LOGS\\SYSOP1.LOG", false, 0, {}});
  board.config.doorTable[2].usageCount += 1;
  board.state.hours[23] += 1;
  counter.logDone(board.read(2, 7));

  const std::vector<DayCounts>& days = counter.days();
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].linesRead, 40);
  EXPECT_EQ(days[0].doors[0].launches, 3);
  EXPECT_EQ(days[0].doors[1].launches, 0);
  EXPECT_EQ(days[0].hours[0], 2);
  EXPECT_EQ(days[0].hours[3], 0);
  EXPECT_EQ(days[0].hours[5], 1);
  EXPECT_EQ(days[0].unshown, 1);
  EXPECT_FALSE(days[1].found);
  EXPECT_EQ(days[1].logName, "LOGS\\SYSOP1.LOG");
  EXPECT_EQ(days[1].linesRead, 0);
  EXPECT_EQ(days[1].doors[0].launches + days[1].doors[1].launches, 0);
  EXPECT_EQ(days[2].dayIndex, 2);
  EXPECT_EQ(days[2].linesRead, 7);
  EXPECT_EQ(days[2].doors[0].launches, 0);
  EXPECT_EQ(days[2].doors[1].programFileName, "TW2.EXE");
  EXPECT_EQ(days[2].doors[1].displayName, "Trade Wars");
  EXPECT_EQ(days[2].doors[1].launches, 1);
  EXPECT_EQ(days[2].hours[23], 1);
  EXPECT_EQ(days[2].hours[0], 0);
  for (const DayCounts& day : days) EXPECT_TRUE(day.exact);
}

// Below 2^24 every difference is exact; a total that reaches 2^24 may have
// lost launches, and so may every later log's.
TEST(DayCounts, ATotalThatReaches2To24MakesThatLogAndLaterOnesInexact) {
  constexpr float kLimit = 16777216;
  const struct {
    const char* name;
    float before;
    float after;
    int which;  // 0: a door, 1: an hour cell, 2: the lines
    bool exact;
  } cases[] = {
      {"door just below", kLimit - 2, kLimit - 1, 0, true},
      {"door reaches", kLimit - 1, kLimit, 0, false},
      {"hour just below", kLimit - 2, kLimit - 1, 1, true},
      {"hour reaches", kLimit - 1, kLimit, 1, false},
      {"lines reach", kLimit - 1, kLimit, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    float& total = c.which == 0   ? board.config.doorTable[1].usageCount
                   : c.which == 1 ? board.state.hours[7]
                                  : board.state.lineCount;
    total = c.before;
    DayCounter counter(board.config, board.state);
    board.state.lineCountAtOpen = board.state.lineCount;
    total = c.after;
    counter.logDone({0, "SYSOP.LOG", true, 1, {}});
    counter.logDone(board.read(1, 0));
    ASSERT_EQ(counter.days().size(), 2u);
    if (c.which == 0) {
      EXPECT_EQ(counter.days()[0].doors[0].launches, 1);
    } else if (c.which == 1) {
      EXPECT_EQ(counter.days()[0].hours[7], 1);
    }
    EXPECT_EQ(counter.days()[0].exact, c.exact);
    EXPECT_EQ(counter.days()[1].exact, c.exact);
  }
}

}  // namespace
}  // namespace kestramo
