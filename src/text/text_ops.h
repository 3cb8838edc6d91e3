// The board's text operations. A text is a byte string of 0 to 32767 bytes
// (std::string here); positions are 1-based and a search that finds nothing
// gives 0. Pure functions; each throws Failure 5 where noted.
#ifndef KESTRAMO_TEXT_TEXT_OPS_H_
#define KESTRAMO_TEXT_TEXT_OPS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/failure.h"
#include "text/numbers.h"

namespace kestramo {

inline constexpr std::size_t kMaxTextLength = 32767;

// Byte 26 (Ctrl-Z) ends the text of a file: nothing after it is read.
inline constexpr char kEndOfFileMark = 26;

// A carriage return or a line feed ends a line of a file, and the other
// one of the pair directly after it belongs to the same line end: CR LF,
// LF CR, CR and LF are one line end each, whichever system wrote the file.
// Every reader of lines, the fast ones included, holds to these two.
inline bool IsLineEnd(int byte) { return byte == '\r' || byte == '\n'; }
// The other byte of a line end: LF for CR, CR for LF.
inline char LineEndPartner(char lineEnd) { return static_cast<char>(lineEnd ^ ('\r' ^ '\n')); }
// True when next is the other byte of the line end that first began.
inline bool CompletesLineEnd(int first, int next) {
  return IsLineEnd(first) && next == LineEndPartner(static_cast<char>(first));
}

// The digits 0 to 9, and nothing else.
inline bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The board's upper-casing of one byte: only a to z change.
inline char UpperLetter(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

// TextEquals of the two texts after UpperCase of both.
bool TextEqualsIgnoringCase(std::string_view a, std::string_view b);

std::string UpperCase(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string LeftPart(std::string_view text, std::int16_t count);   // 5: count < 0
std::string RightPart(std::string_view text, std::int16_t count);  // 5: count < 0
// 5: count < 0 or start < 1. A count of 32767 means "to the end".
std::string MiddlePart(std::string_view text, std::int16_t start, std::int16_t count);
std::int16_t FindText(std::string_view text, std::string_view pattern);
std::int16_t TextLength(std::string_view text);
std::string CharText(std::int16_t code);                        // 5: outside 0..255
std::string RepeatChar(std::int16_t count, std::int16_t code);  // 5: count < 0
bool TextEquals(std::string_view a, std::string_view b);
std::string Concat(std::string_view a, std::string_view b);  // 5: above 32767 bytes

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// mm-dd-yyyy, ten characters.
std::string DateText(const CalendarDate& date);

// The day count days before date, across months, years and leap days.
CalendarDate DaysBefore(const CalendarDate& date, int count);

// yyyy-mm-dd of the day daysBefore days before date (across months, years
// and leap days), for files that scripts and databases read: the day a log
// of that day index stands for in a run of that date.
std::string IsoDateText(const CalendarDate& date, int daysBefore = 0);

// The command tail as the board sees it: leading blanks skipped, the text
// ends at a CR or a zero byte, a..z upper-cased.
std::string CommandLineText(std::string_view argumentText);

// Element RoundToInt(index) of a table whose lower bound is 0.
// Throws Failure 6 outside the 16-bit range, 9 outside the table.
template <typename T, std::size_t N>
T& CheckedIndex(std::array<T, N>& table, long double index) {
  const std::int16_t i = RoundToInt(index);
  if (i < 0 || static_cast<std::size_t>(i) >= N) throw Failure(kSubscriptOutOfRange);
  return table[static_cast<std::size_t>(i)];
}

template <typename T, std::size_t N>
const T& CheckedIndex(const std::array<T, N>& table, long double index) {
  return CheckedIndex(const_cast<std::array<T, N>&>(table), index);
}

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_TEXT_OPS_H_
