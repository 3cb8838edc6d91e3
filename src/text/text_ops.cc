/*
 * Computes the board's text results from views of the operands and returns them as new strings,
 * leaving the operands as they were. Arguments are checked first, so a refused call throws before
 * it builds anything. Counts and positions come in as 16-bit numbers and are widened to size_t
 * only once known not to be negative, since a negative one would turn huge. The date functions
 * work through the calendar types of std::chrono or, in DateText, on the digits alone.
 */
#include "text/text_ops.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <new>

namespace kestramo {
namespace {

// Every operation builds its result here first, so running out of memory
// surfaces as the board's own failure and no operand is touched.
std::string NewText(std::string_view bytes) {
  return outOfMemoryAsFailure([&] { return std::string(bytes); });
}

std::string NewText(std::size_t count, char byte) {
  return outOfMemoryAsFailure([&] { return std::string(count, byte); });
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result = NewText(text);
  for (char& byte : result) byte = UpperLetter(byte);
  return result;
}

std::string TrimLeadingBlanks(std::string_view text) {
  // A text of blanks alone has no such byte, and npos must not reach substr, which would throw.
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : NewText(text.substr(first));
}

std::string LeftPart(std::string_view text, std::int16_t count) {
  if (count < 0) throw Failure(kIllegalFunctionCall);
  return NewText(text.substr(0, static_cast<std::size_t>(count)));
}

std::string RightPart(std::string_view text, std::int16_t count) {
  if (count < 0) throw Failure(kIllegalFunctionCall);
  // Capped first, since a count above the size would make the subtraction below wrap around: 32767
  // of 6 bytes keeps 6.
  const std::size_t keep = std::min(text.size(), static_cast<std::size_t>(count));
  return NewText(text.substr(text.size() - keep));
}

std::string MiddlePart(std::string_view text, std::int16_t start, std::int16_t count) {
  if (count < 0 || start < 1) throw Failure(kIllegalFunctionCall);
  const auto offset = static_cast<std::size_t>(start - 1);
  // An offset past the size would make substr throw std::out_of_range; a start just behind the end
  // gives the empty text too.
  if (offset >= text.size()) return std::string();
  return NewText(text.substr(offset, static_cast<std::size_t>(count)));
}

std::int16_t FindText(std::string_view text, std::string_view pattern) {
  // Texts never exceed kMaxTextLength, so every position fits 16 bits.
  assert(text.size() <= kMaxTextLength);
  // Without this an empty pattern in an empty text would be found at offset 0 and give 1.
  if (text.empty()) return 0;
  const std::size_t found = text.find(pattern);
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

std::int16_t TextLength(std::string_view text) {
  assert(text.size() <= kMaxTextLength);
  return static_cast<std::int16_t>(text.size());
}

std::string CharText(std::int16_t code) {
  if (code < 0 || code > 255) throw Failure(kIllegalFunctionCall);
  return NewText(1, static_cast<char>(code));
}

std::string RepeatChar(std::int16_t count, std::int16_t code) {
  if (count < 0) throw Failure(kIllegalFunctionCall);
  // The mask folds codes outside a byte: 321 is 256 + 65 and gives 'A'.
  return NewText(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF));
}

bool TextEquals(std::string_view a, std::string_view b) { return a == b; }

bool TextEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
  }
  return true;
}

std::string Concat(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) throw Failure(kIllegalFunctionCall);
  std::string result = NewText(a.size() + b.size(), '\0');
  a.copy(result.data(), a.size());
  b.copy(result.data() + a.size(), b.size());
  return result;
}

CalendarDate DaysBefore(const CalendarDate& date, int count) {
  using namespace std::chrono;
  // sys_days counts days, so the subtraction needs no month lengths: 2024-03-01 less 1 converts
  // back to 2024-02-29.
  const year_month_day day{sys_days{year{date.year} / month{static_cast<unsigned>(date.month)} /
                                    static_cast<unsigned>(date.day)} -
                           days{count}};
  return CalendarDate{static_cast<int>(day.year()), static_cast<int>(unsigned{day.month()}),
                      static_cast<int>(unsigned{day.day()})};
}

std::string IsoDateText(const CalendarDate& date, int daysBefore) {
  const CalendarDate day = DaysBefore(date, daysBefore);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
  return text;
}

std::string DateText(const CalendarDate& date) {
  assert(date.year >= 0 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= 31);
  // Keeps the last two digits only, so 1994 / 100 gives 19 and 1994 itself gives 94.
  const auto twoDigits = [](int value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
  };
  return twoDigits(date.month) + "-" + twoDigits(date.day) + "-" + twoDigits(date.year / 100) +
         twoDigits(date.year);
}

std::string CommandLineText(std::string_view argumentText) {
  std::size_t first = 0;
  while (first < argumentText.size() && argumentText[first] == ' ') ++first;
  // Starts at first, so a CR right after the blanks gives an empty text, whatever follows it.
  std::size_t end = first;
  while (end < argumentText.size() && argumentText[end] != '\r' && argumentText[end] != '\0') ++end;
  return UpperCase(argumentText.substr(first, end - first));
}

}  // namespace kestramo
