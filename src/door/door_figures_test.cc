// The door's figures over a small hand-made year: each door's launches by
// period, month, weekday and the board's hours on its days, the doors the
// store names beyond KESTRAMO.DAT, and a store with no day yet.
#include "door/door_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_test_board.h"
#include "history/stored_values.h"

namespace kestramo {
namespace {

using door_test::boardConfig;
using door_test::boardYear;
using door_test::TestStore;

std::shared_ptr<const DoorFigures> figuresOf(const TestStore& store) {
  const HistoryStore history(store.path(), HistoryStore::Access::kRead, 0);
  checkStoredValues(history);
  StatsConfig config = boardConfig();
  return readDoorFigures(history, config);
}

struct Expected {
  std::string name;
  bool listed;
  std::array<std::int64_t, 3> launches;
  std::vector<std::pair<int, std::int64_t>> months;    // (index, launches); the others 0
  std::vector<std::pair<int, std::int64_t>> weekdays;  // Sunday 0
  std::vector<std::pair<int, std::int64_t>> hours;
  std::int64_t daysOpened;
};

template <std::size_t N>
std::array<std::int64_t, N> filled(const std::vector<std::pair<int, std::int64_t>>& cells) {
  std::array<std::int64_t, N> all{};
  for (const auto& [index, count] : cells) all[static_cast<std::size_t>(index)] = count;
  return all;
}

TEST(DoorFigures, EachDoorsYearByPeriodMonthWeekdayAndTheBoardsHoursOnItsDays) {
  const TestStore store(boardYear());
  const auto figures = figuresOf(store);
  EXPECT_EQ(figures->newest, "2026-03-31");
  EXPECT_EQ(figures->oldest, "2024-01-01");
  EXPECT_EQ(figures->months.front(), (std::array<int, 2>{2025, 4}));
  EXPECT_EQ(figures->months.back(), (std::array<int, 2>{2026, 3}));

  // 2025-04-10 and 2026-01-15 are Thursdays, 2026-03-29 and 2025-06-01
  // Sundays, 2026-03-25 a Wednesday and 2026-03-31 a Tuesday. The day before
  // the year (2025-03-31) and the program last seen in 2024 count nowhere.
  const Expected expected[] = {
      {"Star Merchant",
       true,
       {5, 5, 16},
       {{0, 10}, {9, 1}, {11, 5}},
       {{0, 2}, {2, 3}, {4, 11}},
       {{0, 1}, {3, 2}, {8, 1}, {10, 4}, {21, 5}},
       4},
      // Not opened on 2026-03-29, where its row says 0: that day's hours
      // are not its.
      {"Tavern Dice", true, {4, 4, 4}, {{11, 4}}, {{3, 4}}, {{9, 7}}, 1},
      {"Galactic Word Hunt Championship", true, {0, 0, 0}, {}, {}, {}, 0},
      {"Caf\x82 Noir", true, {1, 1, 1}, {{11, 1}}, {{0, 1}}, {{10, 4}}, 1},
      {"Brand New Door", true, {0, 0, 0}, {}, {}, {}, 0},
      {"Old Door", false, {0, 0, 7}, {{2, 7}}, {{0, 7}}, {{12, 7}}, 1},
  };
  ASSERT_EQ(figures->doors.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const DoorUse& door = figures->doors[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(door.name, want.name);
    EXPECT_EQ(door.listed, want.listed);
    EXPECT_EQ(door.launches, want.launches);
    EXPECT_EQ(door.months, filled<12>(want.months));
    EXPECT_EQ(door.weekdays, filled<7>(want.weekdays));
    EXPECT_EQ(door.hours, filled<24>(want.hours));
    EXPECT_EQ(door.daysOpened, want.daysOpened);
  }
}

// In a leap year's March the twelve months begin a day before the 365
// days: a launch on that day is in its month's bar but not in the year.
TEST(DoorFigures, MonthsAndYearEachTakeTheirOwnDays) {
  const TestStore store({
      {"2023-04-01", {{"DICE.EXE", "Tavern Dice", 3}}, {{5, 3}}},
      {"2023-04-02", {{"DICE.EXE", "Tavern Dice", 1}}, {{6, 1}}},
      {"2024-03-31", {}, {}},
  });
  const auto figures = figuresOf(store);
  const DoorUse& dice = figures->doors[1];
  EXPECT_EQ(dice.name, "Tavern Dice");
  EXPECT_EQ(dice.months[0], 4);
  EXPECT_EQ(dice.launches[2], 1);
  EXPECT_EQ(dice.hours, filled<24>({{6, 1}}));
}

TEST(DoorFigures, AStoreWithNoDayHasTheBoardsDoorsAndNoBulletin) {
  const TestStore store({});
  const auto figures = figuresOf(store);
  EXPECT_TRUE(figures->newest.empty());
  ASSERT_EQ(figures->doors.size(), 5u);
  for (const DoorUse& door : figures->doors) {
    EXPECT_TRUE(door.listed);
    EXPECT_EQ(door.launches, (std::array<std::int64_t, 3>{}));
    EXPECT_EQ(door.daysOpened, 0);
  }
  for (std::size_t p = 0; p < kDoorPeriodDays.size(); ++p) {
    EXPECT_TRUE(figures->doorBulletins[p].empty());
    EXPECT_TRUE(figures->timeBulletins[p].empty());
  }
}

TEST(DoorFigures, StoredNamesComeToCodePage437) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"Caf\xc3\xa9", "Caf\x82"},
      {"\xe2\x96\x88 block", "\xdb block"},
      {"snow \xe2\x98\x83 man", "snow ? man"},  // not in the code page
      {"cut \xe2\x96", "cut ?"},                // a sequence cut short
      {"\xf0\x9f\x98\x80", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437OfUtf8(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace kestramo
