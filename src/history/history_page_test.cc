// The page's model over small stores whose rows say which day they are on:
// the 7, 30, 365 and 90 day windows end on the newest recorded day and take
// both their ends; the trend compares like with like; the CSV as a
// spreadsheet reads it.
#include "history/history_page.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_page_queries.h"
#include "history/history_schema.h"
#include "history/history_tables.h"
#include "platform/memory/memory_platform.h"
#include "test_support.h"

namespace kestramo {
namespace {

// daysBefore spells the same day out in numbers; the two have to change together.
constexpr char kNewest[] = "2026-03-31";

std::string daysBefore(int days) {
  using namespace std::chrono;
  // Counting in sys_days gets the month lengths right: 29 days before 2026-03-31 is 2026-03-02,
  // and 59 days before is 2026-01-31.
  const year_month_day date(sys_days(year_month_day(year(2026), month(3), day(31))) -
                            std::chrono::days(days));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

struct Launch {
  int back;  // days before the newest
  const char* program;
  long long launches;
};

// A history file in a scratch directory, written with plain SQL and read back through
// HistoryStore, so the tests run the real queries on a real file.
class Store {
 public:
  // A day row for every day back that any launch names, and the newest.
  explicit Store(const std::vector<Launch>& launches) : path_(scratch_.path() + "/history.db") {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    std::string sql = historySchema() + "PRAGMA user_version = 2;";
    // Day 0 is always recorded, even when no launch names it, so the newest day is kNewest in
    // every store and the expected dates can be fixed.
    std::vector<int> days = {0};
    for (const Launch& launch : launches) days.push_back(launch.back);
    for (const int back : days) {
      // OR IGNORE because several launches may name one day, and day 0 is often named again: the
      // eleven edges of the window test make twelve inserts but eleven recorded days.
      sql += "INSERT OR IGNORE INTO day VALUES ('" + daysBefore(back) +
             "', 'SYSOP.LOG', 1, 0, '2026-03-31');";
    }
    for (const Launch& launch : launches) {
      // The program name is pasted between single quotes, so a test's name may hold commas and
      // double quotes but no single quote.
      sql += "INSERT INTO door_day VALUES ('" + daysBefore(launch.back) + "', '" + launch.program +
             "', 'Door " + launch.program + "', " + std::to_string(launch.launches) + ");";
      // All hour rows are at 21. With OR IGNORE the first launch of a day sets the hour's count
      // and later ones are dropped: A.BAT with 3 and B with 2 on the same day leave 3, not 5.
      sql += "INSERT OR IGNORE INTO hour_day VALUES ('" + daysBefore(launch.back) + "', 21, " +
             std::to_string(launch.launches) + ");";
    }
    char* message = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. message stays null on success; otherwise SQLite allocated it and sqlite3_free
    // has to release it.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  HistoryPageModel model() const {
    const HistoryStore store(path_, HistoryStore::Access::kRead, 0);
    return historyPageModel(store, store.newestDay());
  }
  std::string csv() const {
    const HistoryStore store(path_, HistoryStore::Access::kRead, 0);
    MemoryScreen screen;
    {
      // The inner block ends the buffer's life before screen.output is read, so anything it writes
      // on destruction is included.
      OutputBuffer out(screen);
      writeCsvTable(store, HistoryPeriod{store.oldestDay(), store.newestDay()}, out);
    }
    return screen.output;
  }

 private:
  // Has to stay declared before path_, whose initialiser calls scratch_.path(): members are
  // initialised in the order of declaration.
  test_support::ScratchDirectory scratch_;
  std::string path_;
};

// Returns a reference into the model, which has to outlive it.
const PageDoor& door(const HistoryPageModel& model, const std::string& program) {
  for (const PageDoor& door : model.doors) {
    if (door.program == program) return door;
  }
  ADD_FAILURE() << "no door " << program;
  // Static so that the reference stays valid after the return; the caller's checks then run on an
  // empty door, with the failure already noted.
  static const PageDoor none;
  return none;
}

// Each day at a window's edge gets its own bit, so a sum tells exactly
// which days a window took.
TEST(HistoryPage, EveryWindowEndsOnTheNewestDayAndHoldsBothEnds) {
  // Past the newest day itself, the edges come in pairs, the last day inside a window and the
  // first one outside: 6 and 7, 29 and 30, 59 and 60, 89 and 90, 364 and 365.
  const int edges[] = {0, 6, 7, 29, 30, 59, 60, 89, 90, 364, 365};
  std::vector<Launch> launches;
  // Day edges[bit] gets 2 to the power of bit launches, so no two sets of days have the same sum.
  // The week must be 1 + 2 = 3, the month 1 + 2 + 4 + 8 = 15, the 30 days before 16 + 32 = 48 and
  // the year 1023, which is everything but the 1024 of day 365.
  for (int bit = 0; bit < 11; ++bit) launches.push_back({edges[bit], "A.BAT", 1LL << bit});
  const Store store(launches);
  const HistoryPageModel model = store.model();
  const auto bits = [&](std::initializer_list<int> backs) {
    std::int64_t sum = 0;
    for (int bit = 0; bit < 11; ++bit) {
      for (const int back : backs) sum += edges[bit] == back ? 1LL << bit : 0;
    }
    return sum;
  };
  EXPECT_EQ(model.newest, kNewest);
  EXPECT_EQ(model.oldest, daysBefore(365));
  EXPECT_EQ(model.recordedDays, 11);
  EXPECT_EQ(model.windows.week, daysBefore(6));
  EXPECT_EQ(model.windows.month, daysBefore(29));
  EXPECT_EQ(model.windows.before, daysBefore(59));
  EXPECT_EQ(model.windows.chart, daysBefore(89));
  EXPECT_EQ(model.windows.year, daysBefore(364));
  const PageDoor& a = door(model, "A.BAT");
  EXPECT_EQ(a.week, bits({0, 6}));
  EXPECT_EQ(a.month, bits({0, 6, 7, 29}));
  EXPECT_EQ(a.before, bits({30, 59}));
  EXPECT_EQ(a.year, bits({0, 6, 7, 29, 30, 59, 60, 89, 90, 364}));
  std::vector<std::pair<std::int64_t, std::int64_t>> chart;
  for (const ChartDay& day : model.chart) chart.emplace_back(day.offset, day.launches);
  // An offset is 89 less the days back, so day 89 comes first at 0 and the newest last at 89. Days
  // 90, 364 and 365 must be missing.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {0, bits({89})},  {29, bits({60})}, {30, bits({59})}, {59, bits({30})},
      {60, bits({29})}, {82, bits({7})},  {83, bits({6})},  {89, bits({0})}};
  EXPECT_EQ(chart, expected);
  // The weekday map's year: every hour row but that of the day 365 back.
  std::int64_t lines = 0;
  // Hour 21 is the one hour Store writes, so this column holds all the counted lines.
  for (const auto& weekday : model.weekdayLines) lines += weekday[21];
  EXPECT_EQ(lines, a.year);
}

TEST(HistoryPage, ATrendComparesOnlyWhatBothPeriodsHold) {
  // Days back count from 0, so a history of 45 days begins at 44 and one of 60 at 59, the first
  // day of the 30 before. That makes 59 the latest start that still compares, and 29 the earliest
  // on which an added door is new.
  const struct {
    const char* name;
    std::vector<Launch> launches;
    const char* program;
    DoorTrend trend;
  } cases[] = {
      {"one day", {{0, "A.BAT", 4}}, "A.BAT", DoorTrend::kNone},
      {"45 days, listed from the first",
       {{44, "A.BAT", 1}, {0, "A.BAT", 4}},
       "A.BAT",
       DoorTrend::kNone},
      {"45 days, added 10 days back",
       {{44, "A.BAT", 1}, {10, "B.BAT", 4}},
       "B.BAT",
       DoorTrend::kNew},
      {"60 days, listed from the first",
       {{59, "A.BAT", 1}, {0, "A.BAT", 4}},
       "A.BAT",
       DoorTrend::kCompared},
      {"60 days, added on the first of the last 30",
       {{59, "A.BAT", 1}, {29, "B.BAT", 4}},
       "B.BAT",
       DoorTrend::kNew},
      {"60 days, added within the 30 before",
       {{59, "A.BAT", 1}, {45, "B.BAT", 4}},
       "B.BAT",
       DoorTrend::kNone},
      {"years, a door of the first day",
       {{700, "A.BAT", 1}, {3, "A.BAT", 4}},
       "A.BAT",
       DoorTrend::kCompared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Store store(c.launches);
    const HistoryPageModel model = store.model();
    EXPECT_EQ(door(model, c.program).trend, c.trend);
    // The door's row of the page's table, and its last cell.
    const std::string page = historyPage(model);
    const std::size_t cell = page.find("<td>" + std::string(c.program) + "</td>");
    // Stops here when the row is missing, because substr throws when given npos as its start.
    ASSERT_NE(cell, std::string::npos);
    const std::string row = page.substr(cell, page.find("</tr>", cell) - cell);
    // The trend is the last cell of the row, so the last <td up to the row's end is that cell
    // alone.
    const std::string trend = row.substr(row.rfind("<td"));
    const bool arrow = trend.find("\u25b2") != std::string::npos ||
                       trend.find("\u25bc") != std::string::npos ||
                       trend.find("= 0") != std::string::npos;
    // An arrow or "= 0" claims a comparison, so it may appear for kCompared and for no other
    // trend.
    EXPECT_EQ(arrow, c.trend == DoorTrend::kCompared) << trend;
    EXPECT_EQ(trend == "<td class=\"n new\">new</td>", c.trend == DoorTrend::kNew) << trend;
  }
}

TEST(HistoryPage, TheBoardsNameHeadsThePageWhenTheModelHasOne) {
  HistoryPageModel model;
  model.newest = model.oldest = kNewest;
  // The angle brackets make the test fail if the name reaches the title or the heading unescaped.
  model.boardName = "The <Grim> Board";
  const std::string page = historyPage(model);
  EXPECT_NE(page.find("<title>The &lt;Grim&gt; Board: Door history to 2026-03-31</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>The &lt;Grim&gt; Board: Door history to 2026-03-31</h1>"),
            std::string::npos);
  model.boardName.clear();
  EXPECT_NE(historyPage(model).find("<h1>Door history to 2026-03-31</h1>"), std::string::npos);
}

TEST(HistoryTables, CsvRowsOfEachDayItsDoorsThenItsHours) {
  // The second name holds a comma and double quotes, which CSV has to wrap in quotes with the
  // inner ones doubled. Both launches are one day back, leaving the newest day without doors.
  const Store store({{1, "A.BAT", 3}, {1, "B,\"C\".BAT", 2}});
  const std::string csv = store.csv();
  // A store of no board yet leaves the board's column empty.
  std::string expected = "date,kind,program,display_name,hour,launches,board\r\n";
  expected += "2026-03-30,door,A.BAT,Door A.BAT,,3,\r\n";
  expected += "2026-03-30,door,\"B,\"\"C\"\".BAT\",\"Door B,\"\"C\"\".BAT\",,2,\r\n";
  for (int hour = 0; hour < 24; ++hour) {
    expected +=
        "2026-03-30,hour,,," + std::to_string(hour) + "," + (hour == 21 ? "3" : "0") + ",\r\n";
  }
  // The newest day is recorded but has no launches: no door lines, yet all 24 hours are written
  // with 0.
  for (int hour = 0; hour < 24; ++hour) {
    expected += "2026-03-31,hour,,," + std::to_string(hour) + ",0,\r\n";
  }
  EXPECT_EQ(csv, expected);
}

}  // namespace
}  // namespace kestramo
