// The date each day log of a run is recorded under, for the nightly run's
// history and for an import of old logs alike. A log's own lines win: it
// stands for the date most of its dated lines carry (logs/line_dates.h).
// Only a log without a dated line is taken for the date its name implies,
// the run's date less its day index. Two logs of one run may still stand
// for one date (a board that rotated twice in a day, a copy among the
// logs): the one the board wrote last, the lower day index, is that day,
// and the other is not recorded, since a day is one log.
#ifndef KESTRAMO_LOGS_DAY_DATES_H_
#define KESTRAMO_LOGS_DAY_DATES_H_

#include <string>
#include <vector>

#include "logs/day_counts.h"
#include "text/text_ops.h"

namespace kestramo {

struct DayDate {
  CalendarDate date;      // the date the log stands for
  CalendarDate nameDate;  // the run's date less the log's day index
  bool byLines = false;   // date comes from the log's lines
  // The day index of the log, written later, that stands for the same
  // date, when there is one: this log is then not recorded. -1 for none.
  int takenBy = -1;
  bool recorded = false;  // found, and not taken by another
};

// One for each of days, in the same order (the run's order, SYSOP.LOG first).
std::vector<DayDate> dayDates(const std::vector<DayCounts>& days, const CalendarDate& runDate);

bool sameDate(const CalendarDate& a, const CalendarDate& b);

// What the sysop is told when a found log stands for another date than its
// name implies, or is not recorded for another's date, in one line without
// a line end, such as
//   SYSOP.LOG holds 12-24-2026, not 12-25-2026: recorded by their lines
// Empty when every found log stands for the date its name implies.
std::string dayDatesNotice(const std::vector<DayCounts>& days, const std::vector<DayDate>& dates);

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_DAY_DATES_H_
