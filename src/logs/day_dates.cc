/*
 * Settles in one forward pass which date each log stands for and which log keeps a date that two
 * of them claim, then words the outcome for the sysop. dayDates compares each found log with the
 * entries already decided, so the order of days settles who wins. dayDatesNotice pairs both lists
 * by position and needs them as dayDates took and returned them.
 */
#include "logs/day_dates.h"

#include <cstddef>
#include <string_view>

namespace kestramo {

namespace {

// The log's own name: the run names it with the log directory before it,
// which ends in a backslash.
std::string_view logNameOf(std::string_view name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

bool sameDate(const CalendarDate& a, const CalendarDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::vector<DayDate> dayDates(const std::vector<DayCounts>& days, const CalendarDate& runDate) {
  std::vector<DayDate> dates;
  for (const DayCounts& day : days) {
    DayDate date;
    date.nameDate = DaysBefore(runDate, day.dayIndex);
    date.byLines = day.found && day.linesDate.has_value();
    date.date = date.byLines ? *day.linesDate : date.nameDate;
    // The run reads the newest log first, so the first to take a date is
    // the one the board wrote last.
    if (day.found) {
      // Only recorded entries can hold a date, so takenBy names the log that keeps it even when
      // three share one: the third points to the first, not to the second.
      for (std::size_t k = 0; k < dates.size(); ++k) {
        if (dates[k].recorded && sameDate(dates[k].date, date.date)) {
          date.takenBy = days[k].dayIndex;
          break;
        }
      }
      date.recorded = date.takenBy < 0;
    }
    dates.push_back(date);
  }
  return dates;
}

std::string dayDatesNotice(const std::vector<DayCounts>& days, const std::vector<DayDate>& dates) {
  std::vector<std::string> moved;
  std::vector<std::string> dropped;
  for (std::size_t i = 0; i < days.size() && i < dates.size(); ++i) {
    if (!days[i].found) continue;
    const DayDate& date = dates[i];
    const std::string name(logNameOf(days[i].logName));
    // Tested before the name's date, so a log that is not recorded is reported once, as dropped,
    // even when its date also differs from its name's.
    if (date.takenBy >= 0) {
      std::string takenBy;
      // takenBy is a day index, not a position in days, so the name is looked up; the log that
      // took the date always stands earlier.
      for (std::size_t k = 0; k < i; ++k) {
        if (days[k].dayIndex == date.takenBy) takenBy = logNameOf(days[k].logName);
      }
      dropped.push_back(name + " holds " + DateText(date.date) + " as " + takenBy + " does");
    } else if (!sameDate(date.date, date.nameDate)) {
      moved.push_back(name + " holds " + DateText(date.date) + ", not " + DateText(date.nameDate));
    }
  }
  std::vector<std::string> parts;
  if (!moved.empty()) parts.push_back(joined(moved, ", ") + ": recorded by their lines");
  if (!dropped.empty()) parts.push_back(joined(dropped, ", ") + ": not recorded");
  return joined(parts, "; ");
}

}  // namespace kestramo
