// The dates a day log's own lines carry, and the one date the log stands
// for. The board writes the date into three kinds of line:
//
//   Opened door C:\DOORS\DICE.EXE /N1 on 03-14-1996 at 12:22 am
//   Returned on 03-14-1996 at 12:24 am. Spent 2 minutes 31 seconds.
//   Night Owl Board  -  SysOp log for Thursday 03-14-1996
//
// Only these forms, written out in full, count: a door line from its
// start (after blanks) to its end, a return line from its start to the end
// of its time, and a head line that ends with the weekday and the date,
// the weekday being the one of that date. The date is MM-DD-YYYY, a real
// day of the calendar from 1980 to 2099; the time is H:MM, with "am" or
// "pm" (either case) for hours 1 to 12, or without for hours 0 to 23.
// Callers choose what they type at the end of a line (a page's reason), so
// a head line counts once in a log: the first one, which the board writes
// when it opens the log. The door and return forms begin the line, where
// only the board writes.
#ifndef KESTRAMO_LOGS_LINE_DATES_H_
#define KESTRAMO_LOGS_LINE_DATES_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "text/text_ops.h"

namespace kestramo {

struct LineDate {
  enum class Form : std::uint8_t { kNone, kDoor, kHead };
  Form form = Form::kNone;
  // year * 10000 + month * 100 + day: the order of the numbers is the
  // order of the days.
  std::int32_t key = 0;
};

// The date read last, so that the lines of one date (most of a log) are not
// read digit by digit each time; it changes no result.
struct LastDate {
  char text[10] = {};
  std::int32_t key = 0;
};

LineDate lineDate(std::string_view line, LastDate* last = nullptr);

CalendarDate calendarDateOfKey(std::int32_t key);

// The dated lines of one log, in any order of adding but the head's: the
// first head added is the one that counts.
class LineDates {
 public:
  void clear();
  void addLine(std::string_view line) { add(lineDate(line, &last_)); }
  void add(const LineDate& date) {
    // Inline for the lines of most logs: undated, or of the date before.
    if (date.form == LineDate::Form::kNone) return;
    if (date.form == LineDate::Form::kDoor && date.key == runKey_ && runCount_ > 0) {
      ++runCount_;
      return;
    }
    addOther(date);
  }
  // Adds the dates of lines that came after every line added so far.
  void addLater(const LineDates& later);
  bool empty() const { return counts_.empty() && head_ == 0; }
  // The date of most of the dated lines. Of dates with as many lines, the
  // earliest: a log runs forward from the day it was opened, so a later
  // date in it is its part past midnight. Empty when no line was dated.
  std::optional<CalendarDate> mostCommon() const;

 private:
  void addOther(const LineDate& date);

  std::map<std::int32_t, std::int64_t> counts_;
  // The run of lines of one date being added, kept out of the map until
  // the date changes: most logs hold one date or two.
  std::int32_t runKey_ = 0;
  std::int64_t runCount_ = 0;
  std::int32_t head_ = 0;
  LastDate last_;
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_LINE_DATES_H_
