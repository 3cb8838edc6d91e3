#include "history/stored_values.h"

#include <string>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// A board text of kMaxTextLength bytes, each of which may become three
// bytes of UTF-8.
constexpr std::size_t kMaxStoredText = 3 * kMaxTextLength;

[[noreturn]] void refuse(int number, const std::string& reason) { throw Failure(number, reason); }

// One row's columns as the checks read them: each value with its SQLite
// type beside it (the query selects value, typeof(value) in turn).
class Row {
 public:
  Row(const StoreQuery& query, std::string_view day) : query_(query), day_(day) {}

  std::string date(int column, std::string_view what) const {
    const std::string_view value = query_.text(column);
    if (type(column) != "text" || !isCalendarDate(value)) {
      refuse(kTypeMismatch, std::string(day_) + ": " + std::string(what) + " is " +
                                storedValueShown(value) + ", not a date");
    }
    return std::string(value);
  }

  std::int64_t count(int column, std::string_view what, std::int64_t most) const {
    const bool integer = type(column) == "integer";
    const std::int64_t value = integer ? query_.integer(column) : -1;
    if (!integer || value < 0 || value > most) {
      refuse(integer ? kOverflow : kTypeMismatch,
             std::string(day_) + ": " + std::string(what) + " is " +
                 storedValueShown(query_.text(column)) + ", not a count from 0 to " +
                 std::to_string(most));
    }
    return value;
  }

  std::string text(int column, std::string_view what) const {
    const std::string_view value = query_.text(column);
    if (type(column) != "text" || value.size() > kMaxStoredText || !isUtf8(value)) {
      refuse(kTypeMismatch,
             std::string(day_) + ": " + std::string(what) + " is not text of a board's name");
    }
    return std::string(value);
  }

 private:
  std::string_view type(int column) const { return query_.text(column + 1); }

  const StoreQuery& query_;
  std::string_view day_;
};

// The date of a row, checked before anything else of the row, so that every
// later reason can name it.
std::string rowDate(const StoreQuery& query) {
  const std::string_view value = query.text(0);
  if (query.text(1) != "text" || !isCalendarDate(value)) {
    refuse(kTypeMismatch, "a day recorded as " + storedValueShown(value));
  }
  return std::string(value);
}

void checkDays(const HistoryStore& store) {
  StoreQuery days(store,
                  "SELECT date, typeof(date), log_name, typeof(log_name), lines_read, "
                  "typeof(lines_read), unshown, typeof(unshown), recorded_on, typeof(recorded_on) "
                  "FROM day ORDER BY date");
  std::string previous;
  while (days.next()) {
    const std::string date = rowDate(days);
    if (date == previous) refuse(kTypeMismatch, date + ": the day is recorded twice");
    const Row row(days, date);
    row.text(2, "log_name");
    row.count(4, "lines_read", kMaxStoredCount);
    row.count(6, "unshown", kMaxStoredCount);
    row.date(8, "recorded_on");
    previous = date;
  }
}

void checkDoors(const HistoryStore& store) {
  StoreQuery doors(store,
                   "SELECT r.date, typeof(r.date), r.program, typeof(r.program), r.display_name, "
                   "typeof(r.display_name), r.launches, typeof(r.launches), d.date IS NULL "
                   "FROM door_day r LEFT JOIN day d ON d.date = r.date ORDER BY r.date, r.program");
  std::string previousDate;
  std::string previousProgram;
  int doorsOfDay = 0;
  while (doors.next()) {
    const std::string date = rowDate(doors);
    if (doors.integer(8) != 0) refuse(kTypeMismatch, date + ": door rows of a day not recorded");
    const Row row(doors, date);
    const std::string program = row.text(2, "a door's program name");
    row.text(4, "the display name of " + program);
    row.count(6, "the launches of " + program, kMaxStoredCount);
    doorsOfDay = date == previousDate ? doorsOfDay + 1 : 1;
    if (doorsOfDay > kMaxStoredDoors) {
      refuse(kOverflow, date + ": more than " + std::to_string(kMaxStoredDoors) + " doors");
    }
    if (date == previousDate && program == previousProgram) {
      refuse(kTypeMismatch, date + ": " + program + " is recorded twice");
    }
    previousDate = date;
    previousProgram = program;
  }
}

void checkHours(const HistoryStore& store) {
  StoreQuery hours(store,
                   "SELECT r.date, typeof(r.date), r.hour, typeof(r.hour), r.launches, "
                   "typeof(r.launches), d.date IS NULL "
                   "FROM hour_day r LEFT JOIN day d ON d.date = r.date ORDER BY r.date, r.hour");
  std::string previousDate;
  std::int64_t previousHour = -1;
  while (hours.next()) {
    const std::string date = rowDate(hours);
    if (hours.integer(6) != 0) refuse(kTypeMismatch, date + ": hour rows of a day not recorded");
    const Row row(hours, date);
    const std::int64_t hour = row.count(2, "an hour", 23);
    row.count(4, "the launches of hour " + std::to_string(hour), kMaxStoredCount);
    if (date == previousDate && hour == previousHour) {
      refuse(kTypeMismatch, date + ": hour " + std::to_string(hour) + " is recorded twice");
    }
    previousDate = date;
    previousHour = hour;
  }
}

}  // namespace

void checkStoredValues(const HistoryStore& store) {
  checkDays(store);
  checkDoors(store);
  checkHours(store);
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
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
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
  if (value.size() <= kShown) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, kShown)) + "...\"";
}

}  // namespace kestramo
