// What the history's web page shows, as plain values: the queries fill it
// from a store (history_page_queries.h) and the renderer draws it
// (history_page.h) without reading the store again.
#ifndef KESTRAMO_HISTORY_HISTORY_PAGE_MODEL_H_
#define KESTRAMO_HISTORY_HISTORY_PAGE_MODEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestramo {

// Every period ends on the newest recorded day and is given by its first
// day (YYYY-MM-DD), both days included.
struct PageWindows {
  std::string chart;   // the last 90 days
  std::string year;    // the last 365
  std::string month;   // the last 30
  std::string before;  // the 30 days before those
  std::string week;    // the last 7
};

struct ChartDay {
  std::string date;
  std::int64_t offset = 0;    // days after the chart's first day: 0 to 89
  std::int64_t launches = 0;  // of every door recorded that day
};

enum class DoorTrend {
  kNone,      // the history does not reach over the 30 days before: nothing to compare
  kNew,       // first recorded within the last 30 days, after the history began
  kCompared,  // recorded over both periods: month against before
};

struct PageDoor {
  std::string program;      // UTF-8, as stored
  std::string displayName;  // its newest name within the year
  std::int64_t week = 0;
  std::int64_t month = 0;
  std::int64_t year = 0;
  std::int64_t before = 0;
  DoorTrend trend = DoorTrend::kNone;
  bool idle = false;       // listed within the last 30 days, never opened in them
  std::string lastOpened;  // its newest day with a launch; empty: never
};

struct HistoryPageModel {
  // The board the store belongs to; empty while the store does not say.
  std::string boardName;
  std::string newest;
  std::string oldest;
  std::int64_t recordedDays = 0;
  PageWindows windows;
  // Recorded days of the chart's window, oldest first; a day not recorded
  // has no entry.
  std::vector<ChartDay> chart;
  // Every door with a row within the year: the busiest of the last 30 days
  // first, then the busiest of the year, then by program name.
  std::vector<PageDoor> doors;
  // Counted lines of the year by weekday (0 is Sunday) and hour (0 the hour
  // from midnight): the time bulletin's counts, not door launches.
  std::array<std::array<std::int64_t, 24>, 7> weekdayLines{};
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_PAGE_MODEL_H_
