/*
 * Reads everything the history page shows from the store into a HistoryPageModel. historyPageModel
 * checks the newest day, finds the oldest and derives the windows; the chart, the doors and the
 * weekday counts are then read by one helper each. Windows and oldest day have to be set before
 * the helpers run, because they are bound into the queries and decide each door's trend. Sums of
 * launches pass through sumOf, which throws rather than let an impossible figure into the model.
 */
#include "history/history_page_queries.h"

#include <algorithm>
#include <map>
#include <optional>

#include "history/stored_values.h"
#include "text/failure.h"

namespace kestramo {

namespace {

constexpr int kChartDays = 90;
constexpr int kTrendDays = 30;
constexpr int kYearDays = 365;

// A sum over checked rows stays below kMaxStoredSum; one that does not
// means the store changed under the check, and is refused rather than used.
std::int64_t sumOf(const StoreQuery& query, int column) {
  const std::int64_t value = query.integer(column);
  if (value < 0 || value > kMaxStoredSum) {
    throw Failure(kOverflow, "a sum of " + std::to_string(value) + " launches");
  }
  return value;
}

// Filled by position in the order chart, year, month, before, week; all are strings, so a swap
// would still compile. The 60 days counted back for before include the last 30, which the sums
// query cuts off with date < ?4.
PageWindows windowsOf(const HistoryStore& store, const std::string& newest) {
  return PageWindows{store.periodStart(newest, kChartDays), store.periodStart(newest, kYearDays),
                     store.periodStart(newest, kTrendDays),
                     store.periodStart(newest, 2 * kTrendDays), store.periodStart(newest, 7)};
}

std::vector<ChartDay> chartDays(const HistoryStore& store, const PageWindows& windows,
                                const std::string& newest) {
  StoreQuery days(store,
                  "SELECT d.date, CAST(julianday(d.date) - julianday(?1) AS INTEGER), "
                  "coalesce((SELECT sum(launches) FROM door_day WHERE date = d.date), 0) "
                  "FROM day d WHERE d.date BETWEEN ?1 AND ?2 ORDER BY d.date");
  days.bind(1, windows.chart).bind(2, newest);
  std::vector<ChartDay> chart;
  while (days.next()) {
    const std::int64_t offset = days.integer(1);
    if (offset < 0 || offset >= kChartDays) continue;
    chart.push_back({std::string(days.text(0)), offset, sumOf(days, 2)});
  }
  return chart;
}

DoorTrend trendOf(const std::string& firstSeen, const std::string& oldest,
                  const PageWindows& windows) {
  // A door seen since the history's first day is not new, however short the history. Take newest
  // 2026-03-31, so month is 2026-03-02 and before 2026-01-31, and a history from 2026-02-15. A
  // door first seen on 2026-03-21 is kNew; one first seen on 2026-02-15 fails both tests and is
  // kNone, as part of its earlier 30 days was never recorded.
  if (firstSeen >= windows.month && firstSeen > oldest) return DoorTrend::kNew;
  // Dates of one form compare as text.
  if (firstSeen <= windows.before) return DoorTrend::kCompared;
  return DoorTrend::kNone;
}

std::vector<PageDoor> pageDoors(const HistoryStore& store, const PageWindows& windows,
                                const std::string& oldest, const std::string& newest) {
  std::map<std::string, PageDoor> doors;
  // The name a door had on its newest row within the year.
  StoreQuery names(store,
                   "SELECT program, display_name, max(date) FROM door_day "
                   "WHERE date BETWEEN ?1 AND ?2 GROUP BY program");
  names.bind(1, windows.year).bind(2, newest);
  while (names.next()) {
    PageDoor& door = doors[std::string(names.text(0))];
    door.program = names.text(0);
    door.displayName = names.text(1);
  }
  StoreQuery sums(store,
                  "SELECT program, "
                  "sum(CASE WHEN date >= ?3 THEN launches ELSE 0 END), "
                  "sum(CASE WHEN date >= ?4 THEN launches ELSE 0 END), "
                  "sum(launches), "
                  "sum(CASE WHEN date >= ?5 AND date < ?4 THEN launches ELSE 0 END), "
                  "max(date >= ?4) "
                  "FROM door_day WHERE date BETWEEN ?1 AND ?2 GROUP BY program");
  sums.bind(1, windows.year).bind(2, newest).bind(3, windows.week).bind(4, windows.month);
  sums.bind(5, windows.before);
  std::map<std::string, bool> listedThisMonth;
  while (sums.next()) {
    // The range is the same as in the names query, so the door is already there with its program
    // filled in, which the listedThisMonth key below relies on.
    PageDoor& door = doors[std::string(sums.text(0))];
    door.week = sumOf(sums, 1);
    door.month = sumOf(sums, 2);
    door.year = sumOf(sums, 3);
    door.before = sumOf(sums, 4);
    listedThisMonth[door.program] = sums.integer(5) != 0;
  }
  // Runs from the oldest day and not from the start of the year, since the trend needs a door's
  // true first day and the last launch may be older than a year. The CASE has no ELSE, so a day
  // without launches gives null, which max skips; column 2 is null only for a door never opened.
  StoreQuery seen(store,
                  "SELECT program, min(date), max(CASE WHEN launches > 0 THEN date END) "
                  "FROM door_day WHERE date BETWEEN ?1 AND ?2 GROUP BY program");
  seen.bind(1, oldest).bind(2, newest);
  while (seen.next()) {
    const auto found = doors.find(std::string(seen.text(0)));
    // A door whose rows all lie before the year has no entry and stays off the page.
    if (found == doors.end()) continue;
    PageDoor& door = found->second;
    door.trend = trendOf(std::string(seen.text(1)), oldest, windows);
    if (!seen.isNull(2)) door.lastOpened = seen.text(2);
    // Depends on the sums loop having set month and listedThisMonth. A door without a row in the
    // last 30 days is not idle but gone from the records.
    door.idle = listedThisMonth[door.program] && door.month == 0;
  }
  std::vector<PageDoor> rows;
  for (auto& [program, door] : doors) rows.push_back(std::move(door));
  // The map gave them by program name, so ties keep that order and the
  // page never depends on how rows were read.
  std::stable_sort(rows.begin(), rows.end(), [](const PageDoor& a, const PageDoor& b) {
    if (a.month != b.month) return a.month > b.month;
    return a.year > b.year;
  });
  return rows;
}

std::array<std::array<std::int64_t, 24>, 7> weekdayLines(const HistoryStore& store,
                                                         const PageWindows& windows,
                                                         const std::string& newest) {
  StoreQuery cells(store,
                   "SELECT CAST(strftime('%w', date) AS INTEGER), hour, sum(launches) "
                   "FROM hour_day WHERE date BETWEEN ?1 AND ?2 GROUP BY 1, 2");
  cells.bind(1, windows.year).bind(2, newest);
  std::array<std::array<std::int64_t, 24>, 7> lines{};
  while (cells.next()) {
    const std::int64_t weekday = cells.integer(0);
    const std::int64_t hour = cells.integer(1);
    if (weekday < 0 || weekday > 6 || hour < 0 || hour > 23) continue;
    lines[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)] = sumOf(cells, 2);
  }
  return lines;
}

}  // namespace

HistoryPageModel historyPageModel(const HistoryStore& store, const std::string& newest) {
  // Comes before any query because newest anchors every window and is compared with stored dates
  // as text, which only works for dates of one form.
  if (!isCalendarDate(newest)) {
    throw Failure(kTypeMismatch, "a day recorded as " + storedValueShown(newest));
  }
  HistoryPageModel model;
  model.newest = newest;
  model.oldest = newest;
  if (const std::optional<BoardRecord> board = store.board()) model.boardName = board->name;
  StoreQuery span(store, "SELECT min(date), count(*) FROM day WHERE date <= ?1");
  span.bind(1, newest);
  // Over no days the query still gives a row, with a null date; oldest then stays at newest, so
  // pageDoors always has a date to bind.
  if (span.next() && !span.isNull(0)) {
    model.oldest = span.text(0);
    model.recordedDays = span.integer(1);
  }
  model.windows = windowsOf(store, newest);
  model.chart = chartDays(store, model.windows, newest);
  model.doors = pageDoors(store, model.windows, model.oldest, newest);
  model.weekdayLines = weekdayLines(store, model.windows, newest);
  return model;
}

}  // namespace kestramo
