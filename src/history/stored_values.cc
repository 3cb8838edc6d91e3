/*
 * Reads a history store's tables row by row and throws a Failure at the first value outside the
 * accepted forms and ranges. The days are read into an ascending list before the door and hour
 * rows, which come ordered by date too and are matched against it in one forward walk. Row checks
 * single columns, RowDates ties a row to its day, and the check functions add what needs two
 * neighbouring rows, such as duplicates.
 */
#include "history/stored_values.h"

#include <string>
#include <vector>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// A board text of kMaxTextLength bytes, each of which may become three
// bytes of UTF-8.
constexpr std::size_t kMaxStoredText = 3 * kMaxTextLength;

[[noreturn]] void refuse(int number, const std::string& reason) { throw Failure(number, reason); }

// One row's columns as the checks read them: each value with its SQLite
// type beside it (the query selects value, typeof(value) in turn). A
// reason is made only when a value fails, so a good row costs no text.
class Row {
 public:
  // Keeps a reference and a view, so the query and the characters behind day must outlive the Row.
  // The day heads each refusal; checkBoard passes words in its place.
  Row(const StoreQuery& query, std::string_view day) : query_(query), day_(day) {}

  void date(int column, std::string_view what) const {
    const std::string_view value = query_.text(column);
    if (type(column) != "text" || !isCalendarDate(value)) {
      refuse(kTypeMismatch, std::string(day_) + ": " + std::string(what) + " is " +
                                storedValueShown(value) + ", not a date");
    }
  }

  // what and whose: the words for the value, as in "the launches of" "A.BAT".
  std::int64_t count(int column, std::int64_t most, std::string_view what,
                     std::string_view whose = {}) const {
    // The type is asked first, since SQLite would turn a text such as 'many' into 0, which would
    // pass as a count. An integer out of range is refused as kOverflow, another type as
    // kTypeMismatch: 16777216 launches are the first case, 2.5 the second.
    const bool integer = type(column) == "integer";
    const std::int64_t value = integer ? query_.integer(column) : -1;
    if (!integer || value < 0 || value > most) {
      refuse(integer ? kOverflow : kTypeMismatch,
             std::string(day_) + ": " + std::string(what) + std::string(whose) + " is " +
                 storedValueShown(query_.text(column)) + ", not a count from 0 to " +
                 std::to_string(most));
    }
    return value;
  }

  std::string_view text(int column, std::string_view what, std::string_view whose = {}) const {
    const std::string_view value = query_.text(column);
    // The length is tested before the bytes are walked, so an overlong value costs no scan. A blob
    // fails on its type even when its bytes are good text.
    if (type(column) != "text" || value.size() > kMaxStoredText || !isUtf8(value)) {
      refuse(kTypeMismatch, std::string(day_) + ": " + std::string(what) + std::string(whose) +
                                " is not text of a board's name");
    }
    return value;
  }

 private:
  // Relies on each query selecting typeof(x) right after x: when column 4 holds a count, column 5
  // holds its type.
  std::string_view type(int column) const { return query_.text(column + 1); }

  const StoreQuery& query_;
  std::string_view day_;
};

// The rows of door_day and hour_day come by date, as the days do: each
// date is checked once, when it first comes, and found among the days by
// walking on through them.
class RowDates {
 public:
  RowDates(const std::vector<std::string>& days, const char* rows) : days_(days), rows_(rows) {}

  // The date of the query's row, checked; true when it is the last row's.
  bool next(const StoreQuery& query) {
    const std::string_view value = query.text(0);
    // Without the empty test, an empty date in the first row would equal the initial current_ and
    // pass as a repeat.
    if (!current_.empty() && value == current_) return true;
    if (query.text(1) != "text" || !isCalendarDate(value)) {
      refuse(kTypeMismatch, "a day recorded as " + storedValueShown(value));
    }
    // at_ never moves back, so all the rows together cost one pass over the days. With days of 19
    // and 20 December, a row of the 18th leaves at_ on the 19th, the dates differ and the row is
    // refused.
    current_ = value;
    while (at_ < days_.size() && days_[at_] < current_) ++at_;
    if (at_ == days_.size() || days_[at_] != current_) {
      refuse(kTypeMismatch, current_ + ": " + rows_ + " of a day not recorded");
    }
    return false;
  }
  const std::string& date() const { return current_; }

 private:
  const std::vector<std::string>& days_;
  const char* rows_;
  std::size_t at_ = 0;
  std::string current_;
};

std::vector<std::string> checkDays(const HistoryStore& store) {
  StoreQuery days(store,
                  "SELECT date, typeof(date), log_name, typeof(log_name), lines_read, "
                  "typeof(lines_read), unshown, typeof(unshown), recorded_on, typeof(recorded_on) "
                  "FROM day ORDER BY date");
  std::vector<std::string> dates;
  while (days.next()) {
    const std::string_view date = days.text(0);
    if (days.text(1) != "text" || !isCalendarDate(date)) {
      refuse(kTypeMismatch, "a day recorded as " + storedValueShown(date));
    }
    // The query's order puts equal dates next to each other, so the last date kept is enough to
    // compare with.
    if (!dates.empty() && date == dates.back()) {
      refuse(kTypeMismatch, std::string(date) + ": the day is recorded twice");
    }
    dates.emplace_back(date);
    const Row row(days, dates.back());
    row.text(2, "log_name");
    row.count(4, kMaxStoredCount, "lines_read");
    row.count(6, kMaxStoredCount, "unshown");
    row.date(8, "recorded_on");
  }
  return dates;
}

void checkDoors(const HistoryStore& store, const std::vector<std::string>& days) {
  StoreQuery doors(store,
                   "SELECT date, typeof(date), program, typeof(program), display_name, "
                   "typeof(display_name), launches, typeof(launches) "
                   "FROM door_day ORDER BY date, program");
  RowDates dates(days, "door rows");
  std::string previousProgram;
  int doorsOfDay = 0;
  while (doors.next()) {
    const bool sameDay = dates.next(doors);
    const Row row(doors, dates.date());
    // Checked before the other columns, since their refusals quote the program name.
    const std::string_view program = row.text(2, "a door's program name");
    row.text(4, "the display name of ", program);
    row.count(6, kMaxStoredCount, "the launches of ", program);
    // The count restarts at 1 with each new date: a day's 99th row passes and its 100th is
    // refused.
    doorsOfDay = sameDay ? doorsOfDay + 1 : 1;
    if (doorsOfDay > kMaxStoredDoors) {
      refuse(kOverflow, dates.date() + ": more than " + std::to_string(kMaxStoredDoors) + " doors");
    }
    if (sameDay && program == previousProgram) {
      refuse(kTypeMismatch, dates.date() + ": " + std::string(program) + " is recorded twice");
    }
    previousProgram = program;
  }
}

// No limit on the number of rows is needed: an hour lies between 0 and 23 and a repeat within a
// day is refused, so a day can have at most 24.
void checkHours(const HistoryStore& store, const std::vector<std::string>& days) {
  StoreQuery hours(store,
                   "SELECT date, typeof(date), hour, typeof(hour), launches, typeof(launches) "
                   "FROM hour_day ORDER BY date, hour");
  RowDates dates(days, "hour rows");
  std::int64_t previousHour = -1;
  while (hours.next()) {
    const bool sameDay = dates.next(hours);
    const Row row(hours, dates.date());
    const std::int64_t hour = row.count(2, 23, "an hour");
    row.count(4, kMaxStoredCount, "the launches of hour ", std::to_string(hour));
    if (sameDay && hour == previousHour) {
      refuse(kTypeMismatch, dates.date() + ": hour " + std::to_string(hour) + " is recorded twice");
    }
    previousHour = hour;
  }
}

// The board's one row: its name and log directory go into every report's
// head and into the refusal of another board's run.
void checkBoard(const HistoryStore& store) {
  if (store.schemaVersion() < 2) return;
  StoreQuery board(store,
                   "SELECT id, typeof(id), name, typeof(name), log_directory, "
                   "typeof(log_directory), made_on, typeof(made_on) FROM board");
  const std::string what = "the board";
  int rows = 0;
  while (board.next()) {
    const Row row(board, what);
    // A second row is refused before its columns are read, by the order of the two tests.
    if (++rows > 1 || row.count(0, 1, "its number") != 1) {
      refuse(kTypeMismatch, "the board is recorded more than once");
    }
    row.text(2, "its name");
    row.text(4, "its log directory");
    row.date(6, "the day it was first recorded");
  }
}

}  // namespace

void checkStoredValues(const HistoryStore& store) {
  checkBoard(store);
  // Must come before the next two calls, which look their rows' dates up in this list.
  const std::vector<std::string> days = checkDays(store);
  checkDoors(store, days);
  checkHours(store, days);
}

bool isCalendarDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const auto digits = [&](std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  int year = 0;
  int month = 0;
  int day = 0;
  if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day)) return false;
  if (month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 divides by 400 and is a leap year; 1900 divides by 100 but not by 400, so 1900-02-29
  // meets a limit of 28.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could begin only overlong forms of ASCII, and F5 and above only codes past
    // U+10FFFF, so none of them is taken as a lead byte; nor is a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    // Keeps the loop below inside the text: E2 98 at the end has two bytes of the three its lead
    // announces.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      // Each continuation byte adds six bits: ED A0 80 gives 0xD, then 0x360, then 0xD800, a
      // surrogate.
      code = (code << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not settle this: E0 80 AF is shaped as three bytes but gives 0x2F,
    // which needs only one.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string storedValueShown(std::string_view value) {
  constexpr std::size_t kShown = 40;
  // A value of 40 bytes is shown whole; one of 41 loses its last byte to three dots inside the
  // quotes, so a huge value cannot swell the refusal.
  if (value.size() <= kShown) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, kShown)) + "...\"";
}

}  // namespace kestramo
