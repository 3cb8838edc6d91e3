#include "logs/line_dates.h"

#include <chrono>
#include <cstddef>
#include <cstring>

namespace kestramo {

namespace {

constexpr std::string_view kDoorStart = "Opened door ";
constexpr std::string_view kReturnStart = "Returned on ";
constexpr std::string_view kOn = " on ";
constexpr std::string_view kAt = " at ";
constexpr std::string_view kHeadWords = "SysOp log for ";
constexpr std::string_view kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
constexpr std::size_t kDateLength = 10;  // MM-DD-YYYY

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int digitValue(char c) { return c - '0'; }

std::chrono::year_month_day calendarDay(std::int32_t key) {
  return std::chrono::year_month_day{std::chrono::year{key / 10000},
                                     std::chrono::month{static_cast<unsigned>(key / 100 % 100)},
                                     std::chrono::day{static_cast<unsigned>(key % 100)}};
}

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The date MM-DD-YYYY at text[at], as a key; 0 for anything else. Written
// out, as every dated line of a log passes here.
std::int32_t dateAt(std::string_view text, std::size_t at, LastDate* last) {
  if (text.size() < at || text.size() - at < kDateLength) return 0;
  const char* p = text.data() + at;
  if (last != nullptr && last->key != 0 && std::memcmp(p, last->text, kDateLength) == 0) {
    return last->key;
  }
  if (p[2] != '-' || p[5] != '-' || !isDigit(p[0]) || !isDigit(p[1]) || !isDigit(p[3]) ||
      !isDigit(p[4]) || !isDigit(p[6]) || !isDigit(p[7]) || !isDigit(p[8]) || !isDigit(p[9])) {
    return 0;
  }
  const int month = digitValue(p[0]) * 10 + digitValue(p[1]);
  const int day = digitValue(p[3]) * 10 + digitValue(p[4]);
  const int year =
      digitValue(p[6]) * 1000 + digitValue(p[7]) * 100 + digitValue(p[8]) * 10 + digitValue(p[9]);
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return 0;
  const int days = kMonthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  if (day > days) return 0;
  if (last != nullptr) {
    std::memcpy(last->text, p, kDateLength);
    last->key = year * 10000 + month * 100 + day;
  }
  return year * 10000 + month * 100 + day;
}

bool halfOfDayAt(std::string_view text, std::size_t at) {
  if (text.size() - at < 3 || text[at] != ' ') return false;
  const char first = text[at + 1];
  const char second = text[at + 2];
  return (first == 'a' || first == 'A' || first == 'p' || first == 'P') &&
         (second == 'm' || second == 'M');
}

// The time H:MM at text[at], with " am" or " pm" after it for an hour of 1
// to 12, or without for one of 0 to 23: where it ends, or 0 for no time.
std::size_t timeEnd(std::string_view text, std::size_t at) {
  std::size_t i = at;
  int hour = 0;
  while (i < text.size() && i - at < 2 && isDigit(text[i]))
    hour = hour * 10 + digitValue(text[i++]);
  if (i == at || i >= text.size() || text[i] != ':') return 0;
  ++i;
  if (text.size() - i < 2 || !isDigit(text[i]) || !isDigit(text[i + 1])) return 0;
  if (digitValue(text[i]) > 5) return 0;
  i += 2;
  if (halfOfDayAt(text, i)) return hour >= 1 && hour <= 12 ? i + 3 : 0;
  return hour <= 23 ? i : 0;
}

std::size_t firstNonBlank(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  return first;
}

// Opened door <command> on MM-DD-YYYY at H:MM am, the time ending the line.
// A time is 4 to 8 characters and holds no " at ", so the last " at " of
// the line is one of five places from its end.
std::int32_t doorLineDate(std::string_view line, std::size_t start, LastDate* last) {
  for (std::size_t timeLength = 4; timeLength <= 8; ++timeLength) {
    // The command between "door " and " on " holds at least one character.
    if (line.size() <
        start + kDoorStart.size() + 1 + kOn.size() + kDateLength + kAt.size() + timeLength) {
      return 0;
    }
    const std::size_t at = line.size() - timeLength - kAt.size();
    if (line.substr(at, kAt.size()) != kAt) continue;
    if (timeEnd(line, at + kAt.size()) != line.size()) return 0;
    const std::size_t date = at - kDateLength;
    if (line.substr(date - kOn.size(), kOn.size()) != kOn) return 0;
    return dateAt(line, date, last);
  }
  return 0;
}

// Returned on MM-DD-YYYY at H:MM am, then the line's end or a point.
std::int32_t returnLineDate(std::string_view line, std::size_t start, LastDate* last) {
  const std::size_t date = start + kReturnStart.size();
  if (line.size() < date + kDateLength + kAt.size()) return 0;
  if (line.substr(date + kDateLength, kAt.size()) != kAt) return 0;
  const std::size_t end = timeEnd(line, date + kDateLength + kAt.size());
  if (end == 0 || (end != line.size() && line[end] != '.')) return 0;
  return dateAt(line, date, last);
}

// ... SysOp log for Thursday 03-14-1996, the date ending the line.
std::int32_t headLineDate(std::string_view line, LastDate* last) {
  if (line.size() < kHeadWords.size() + kDateLength + 1) return 0;
  const std::size_t date = line.size() - kDateLength;
  if (line[date - 1] != ' ') return 0;
  const std::int32_t key = dateAt(line, date, last);
  if (key == 0) return 0;
  const std::chrono::weekday weekday{std::chrono::sys_days{calendarDay(key)}};
  const std::string_view name = kWeekdays[weekday.c_encoding()];
  const std::string_view before = line.substr(0, date - 1);
  if (!before.ends_with(name)) return 0;
  return before.substr(0, before.size() - name.size()).ends_with(kHeadWords) ? key : 0;
}

}  // namespace

LineDate lineDate(std::string_view line, LastDate* last) {
  // Most lines are none of the forms, and tell so by their first letter and
  // by the bytes where a head's date would stand.
  const std::size_t start = firstNonBlank(line);
  if (start < line.size()) {
    const std::string_view rest = line.substr(start);
    if (rest[0] == 'O' && rest.starts_with(kDoorStart)) {
      if (const std::int32_t key = doorLineDate(line, start, last))
        return {LineDate::Form::kDoor, key};
    } else if (rest[0] == 'R' && rest.starts_with(kReturnStart)) {
      if (const std::int32_t key = returnLineDate(line, start, last)) {
        return {LineDate::Form::kDoor, key};
      }
    }
  }
  const std::size_t size = line.size();
  if (size > kDateLength && line[size - 5] == '-' && line[size - 8] == '-') {
    if (const std::int32_t key = headLineDate(line, last)) return {LineDate::Form::kHead, key};
  }
  return {};
}

CalendarDate calendarDateOfKey(std::int32_t key) {
  return CalendarDate{key / 10000, key / 100 % 100, key % 100};
}

void LineDates::clear() {
  counts_.clear();
  runKey_ = 0;
  runCount_ = 0;
  head_ = 0;
}

void LineDates::addOther(const LineDate& date) {
  switch (date.form) {
    case LineDate::Form::kDoor:
      if (date.key != runKey_) {
        if (runCount_ > 0) counts_[runKey_] += runCount_;
        runKey_ = date.key;
        runCount_ = 0;
      }
      ++runCount_;
      break;
    case LineDate::Form::kHead:
      if (head_ == 0) head_ = date.key;
      break;
    case LineDate::Form::kNone:
      break;
  }
}

void LineDates::addLater(const LineDates& later) {
  for (const auto& [key, count] : later.counts_) counts_[key] += count;
  if (later.runCount_ > 0) counts_[later.runKey_] += later.runCount_;
  if (head_ == 0) head_ = later.head_;
}

std::optional<CalendarDate> LineDates::mostCommon() const {
  std::map<std::int32_t, std::int64_t> counts = counts_;
  if (runCount_ > 0) counts[runKey_] += runCount_;
  if (head_ != 0) counts[head_] += 1;
  std::int32_t best = 0;
  std::int64_t bestCount = 0;
  // In the order of the days, so a tie stays with the earliest.
  for (const auto& [key, count] : counts) {
    if (count > bestCount) {
      best = key;
      bestCount = count;
    }
  }
  if (bestCount == 0) return std::nullopt;
  return calendarDateOfKey(best);
}

}  // namespace kestramo
