#include "fast/line_examiner.h"

#include <cstdint>
#include <cstring>

#include "fast/byte_scan.h"
#include "logs/keywords.h"
#include "logs/log_state.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

bool endsWithLetters(const char* line, std::size_t length, char first, char second) {
  return length >= 2 && UpperLetter(line[length - 2]) == first &&
         UpperLetter(line[length - 1]) == second;
}

// Most lines fail at their first byte after the blanks, so the comparison
// is written out rather than called.
bool startsWithPrefix(const char* line, std::size_t length) {
  std::size_t first = 0;
  while (first < length && line[first] == ' ') ++first;
  if (length - first < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if (line[first + i] != kPrefix[i]) return false;
  }
  return true;
}

// The reading in front of the time's colon when it is digits and blanks
// only, which ParseNumber reads as those digits taken together; false for
// anything else, which ParseNumber itself must read.
bool readPlainHour(const char* begin, const char* end, int& value) {
  value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (IsDigit(*p)) {
      value = value * 10 + (*p - '0');
    } else if (*p != ' ') {
      return false;
    }
  }
  return true;
}

}  // namespace

void LineExaminer::useDoors(const StatsConfig& config) {
  if (!matcher_.builtFor(config)) matcher_.build(config);
}

void LineExaminer::examine(const char* line, std::size_t length, const char* keyword,
                           LineFacts& facts) {
  facts.counted = false;
  int position = 0;  // of the keyword, from 1; 0 for a prefix line
  if (keyword != nullptr) {
    position = static_cast<int>(keyword - line) + 1;
  } else if (!startsWithPrefix(line, length)) {
    return;
  }
  facts.counted = true;
  facts.hourFailure = 0;
  // The search starts at the second character after the keyword (for a
  // prefix line: at position 5 of the untrimmed line), a position that must
  // be a 16-bit integer.
  const int start = position + 5;
  facts.startFailure = start > INT16_MAX ? kOverflow : 0;
  if (facts.startFailure != 0) return;
  const auto offset = static_cast<std::size_t>(start - 1);
  // A line of up to 128 bytes (most are) has its points and colons found
  // in one pass, rather than a scan for each of them.
  const bool masked = length <= 128;
  ByteMask128 points;
  ByteMask128 colons;
  if (masked) masksOfTwo128(line, length, '.', ':', points, colons);
  facts.doors = DoorSet();
  if (offset < length) {
    const std::string_view text(line + offset, length - offset);
    if (masked) {
      matcher_.match(text, points, offset, facts.doors);
    } else {
      matcher_.match(text, facts.doors);
    }
  }
  examineHour(line, length, masked ? &colons : nullptr, facts);
}

void LineExaminer::examineHour(const char* line, std::size_t length, const ByteMask128* colons,
                               LineFacts& facts) const {
  // The time's colon is the first one followed by a digit: a drive letter's
  // colon (C:\DOORS) is followed by a backslash and is passed over.
  const char* const end = line + length;
  const char* colon = end;
  if (colons != nullptr) {
    colons->forEachFrom(0, [&](std::size_t k) {
      if (k + 1 < length && IsDigit(line[k + 1])) {
        colon = line + k;
        return false;
      }
      return true;
    });
  } else {
    colon = findByte(line, end, ':');
    while (colon != end && !(end - colon > 1 && IsDigit(colon[1]))) {
      colon = findByte(colon + 1, end, ':');
    }
  }
  if (colon == end) {
    facts.hour = LineFacts::Hour::kCarried;
    return;
  }
  const char* begin = colon - line >= 2 ? colon - 2 : line;
  const HalfOfDay half = endsWithLetters(line, length, 'P', 'M')   ? HalfOfDay::kPm
                         : endsWithLetters(line, length, 'A', 'M') ? HalfOfDay::kAm
                                                                   : HalfOfDay::kNone;
  // A time that names no hour of the day still credits its doors, but
  // counts in no hour and leaves the hour of the last good line in place.
  facts.hour = LineFacts::Hour::kNone;
  int whole = 0;
  if (readPlainHour(begin, colon, whole)) {
    whole = hourOfDay(whole, half);
    if (whole == 0) whole = kLastCell;
    if (whole > kLastCell) return;
    facts.value = static_cast<float>(whole);
    facts.cell = whole;
  } else {
    double parsed = 0;
    facts.hourFailure =
        TryParseNumber(std::string_view(begin, static_cast<std::size_t>(colon - begin)), parsed);
    if (facts.hourFailure != 0) return;
    // At most two characters stand before the colon, so the reading lies
    // within 99 of 0 and neither ToSingle nor RoundToInt below can fail.
    const float reading = ToSingle(parsed);
    const float candidate =
        countedHour(ToSingle(hourOfDay(static_cast<long double>(reading), half)));
    const std::int16_t cell = RoundToInt(candidate);
    if (cell < 0 || cell > kLastCell) return;
    facts.value = candidate;
    facts.cell = cell;
  }
  facts.hour = LineFacts::Hour::kTime;
}

}  // namespace kestramo
