#include "history/history_bulletins.h"

#include <cstdint>
#include <map>

#include "history/stored_values.h"
#include "text/cp437.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace kestramo {

namespace {

float countOf(std::int64_t launches) { return ToSingle(static_cast<long double>(launches)); }

}  // namespace

// The database holds names as UTF-8 and KESTRAMO.DAT as code page 437;
// both are compared in UTF-8 with a to z upper-cased, as the board matches.
std::string storedProgramKey(std::string_view utf8) { return UpperCase(utf8); }

std::string listedProgramKey(std::string_view cp437) {
  std::string utf8;
  for (const unsigned char byte : cp437) utf8 += cp437ToUtf8(byte);
  return UpperCase(utf8);
}

LogState historyCounts(const HistoryStore& db, const HistoryPeriod& period, StatsConfig& config) {
  LogState state;
  state.dataFound = -1;

  const PeriodTotals totals = db.periodTotals(period);
  // Two spellings of one name that differ only in case both match the
  // same launches, so each holds the whole count: the larger is taken, not
  // their sum.
  std::map<std::string, std::int64_t> launches;
  for (const auto& [program, sum] : totals.doors) {
    std::int64_t& count = launches[storedProgramKey(program)];
    count = std::max(count, sum);
  }
  for (int k = 1; k <= static_cast<int>(config.doorCount); ++k) {
    DoorRecord& door = config.doorTable[k];
    const auto found = launches.find(listedProgramKey(door.programFileName));
    door.usageCount = found == launches.end() ? 0 : countOf(found->second);
    // Strictly greater, in the file's order: the first of tied doors keeps
    // the title, as the first door of one line does in a run.
    if (door.usageCount > state.topDoorCount) {
      state.topDoorCount = door.usageCount;
      state.topDoorName = door.displayName;
    }
  }
  for (std::size_t hour = 0; hour < totals.hours.size(); ++hour) {
    state.hours[hour == 0 ? kLastCell : hour] = countOf(totals.hours[hour]);
  }
  state.hours[0] = countOf(totals.unshown);
  for (const float cell : state.hours) {
    if (cell > state.topHourCount) state.topHourCount = cell;
  }
  return state;
}

CalendarDate calendarDateOf(const std::string& date) {
  if (!isCalendarDate(date))
    throw Failure(kTypeMismatch, "a day recorded as " + storedValueShown(date));
  const auto digits = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (date[i] - '0');
    return value;
  };
  return CalendarDate{digits(0, 4), digits(5, 2), digits(8, 2)};
}

}  // namespace kestramo
