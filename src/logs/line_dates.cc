#include "logs/line_dates.h"

#include <chrono>
#include <cstddef>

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

// The date MM-DD-YYYY at text[at], as a key; 0 for anything else.
std::int32_t dateAt(std::string_view text, std::size_t at) {
  if (text.size() < at || text.size() - at < kDateLength) return 0;
  const char* p = text.data() + at;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!isDigit(p[i])) return 0;
  }
  if (p[2] != '-' || p[5] != '-') return 0;
  const int month = digitValue(p[0]) * 10 + digitValue(p[1]);
  const int day = digitValue(p[3]) * 10 + digitValue(p[4]);
  const int year =
      digitValue(p[6]) * 1000 + digitValue(p[7]) * 100 + digitValue(p[8]) * 10 + digitValue(p[9]);
  if (year < 1980 || year > 2099) return 0;
  const std::int32_t key = year * 10000 + month * 100 + day;
  return calendarDay(key).ok() ? key : 0;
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
std::int32_t doorLineDate(std::string_view line, std::size_t start) {
  // The command between the two holds at least one character.
  const std::size_t at = line.rfind(kAt);
  if (at == std::string_view::npos ||
      at < start + kDoorStart.size() + 1 + kOn.size() + kDateLength) {
    return 0;
  }
  const std::size_t date = at - kDateLength;
  if (line.substr(date - kOn.size(), kOn.size()) != kOn) return 0;
  if (timeEnd(line, at + kAt.size()) != line.size()) return 0;
  return dateAt(line, date);
}

// Returned on MM-DD-YYYY at H:MM am, then the line's end or a point.
std::int32_t returnLineDate(std::string_view line, std::size_t start) {
  const std::size_t date = start + kReturnStart.size();
  if (line.size() < date + kDateLength + kAt.size()) return 0;
  if (line.substr(date + kDateLength, kAt.size()) != kAt) return 0;
  const std::size_t end = timeEnd(line, date + kDateLength + kAt.size());
  if (end == 0 || (end != line.size() && line[end] != '.')) return 0;
  return dateAt(line, date);
}

// ... SysOp log for Thursday 03-14-1996, the date ending the line.
std::int32_t headLineDate(std::string_view line) {
  if (line.size() < kHeadWords.size() + kDateLength + 1) return 0;
  const std::size_t date = line.size() - kDateLength;
  if (line[date - 1] != ' ') return 0;
  const std::int32_t key = dateAt(line, date);
  if (key == 0) return 0;
  const std::chrono::weekday weekday{std::chrono::sys_days{calendarDay(key)}};
  const std::string_view name = kWeekdays[weekday.c_encoding()];
  const std::string_view before = line.substr(0, date - 1);
  if (!before.ends_with(name)) return 0;
  return before.substr(0, before.size() - name.size()).ends_with(kHeadWords) ? key : 0;
}

}  // namespace

LineDate lineDate(std::string_view line) {
  const std::size_t start = firstNonBlank(line);
  const std::string_view rest = line.substr(start);
  if (rest.starts_with(kDoorStart)) {
    if (const std::int32_t key = doorLineDate(line, start)) return {LineDate::Form::kDoor, key};
  } else if (rest.starts_with(kReturnStart)) {
    if (const std::int32_t key = returnLineDate(line, start)) return {LineDate::Form::kDoor, key};
  }
  if (const std::int32_t key = headLineDate(line)) return {LineDate::Form::kHead, key};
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

void LineDates::add(const LineDate& date) {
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
