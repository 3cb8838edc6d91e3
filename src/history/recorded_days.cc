#include "history/recorded_days.h"

namespace kestramo {

namespace {

// Each query walks its table's primary key in order, so the three are
// merged by date without a sort.
constexpr char kDays[] =
    "SELECT date, log_name, lines_read, unshown, recorded_on FROM day "
    "WHERE date BETWEEN ?1 AND ?2 ORDER BY date";
constexpr char kDoors[] =
    "SELECT date, program, display_name, launches FROM door_day "
    "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, program";
constexpr char kHours[] =
    "SELECT date, hour, launches FROM hour_day WHERE date BETWEEN ?1 AND ?2 ORDER BY date, hour";

SqliteStatement& bound(StoreQuery& query, const HistoryPeriod& period) {
  return query.bind(1, period.first).bind(2, period.last);
}

}  // namespace

RecordedDays::RecordedDays(const HistoryStore& db, const HistoryPeriod& period)
    : days_(db, kDays), doors_(db, kDoors), hours_(db, kHours) {
  bound(days_, period);
  doorRow_ = bound(doors_, period).next();
  hourRow_ = bound(hours_, period).next();
}

bool RecordedDays::next(RecordedDay& day) {
  if (!days_.next()) return false;
  day.date = days_.text(0);
  day.logName = days_.text(1);
  day.linesRead = days_.integer(2);
  day.unshown = days_.integer(3);
  day.recordedOn = days_.text(4);
  day.doors.clear();
  day.hours.fill(0);
  // Rows of a date without its day row belong to no recorded day and are
  // passed over.
  while (doorRow_ && doors_.text(0) <= day.date) {
    if (doors_.text(0) == day.date) {
      day.doors.push_back(
          {std::string(doors_.text(1)), std::string(doors_.text(2)), doors_.integer(3)});
    }
    doorRow_ = doors_.next();
  }
  while (hourRow_ && hours_.text(0) <= day.date) {
    const std::int64_t hour = hours_.integer(1);
    if (hours_.text(0) == day.date && hour >= 0 && hour < 24) {
      day.hours[static_cast<std::size_t>(hour)] = hours_.integer(2);
    }
    hourRow_ = hours_.next();
  }
  return true;
}

}  // namespace kestramo
