// What a store holds is input: another program, a restored backup or a
// person with write access may have put anything in its rows, whatever the
// schema's types and checks say (SQLite keeps any value in any column).
// kestramo-history checks the store whole here before any report reads it,
// within the one read transaction they all share, so what they read next
// is what was checked; the reports (history_page_queries.h,
// history_tables.h, history_bulletins.h) take a checked store.
//
// A store passes when every row is one this program could have written:
// - every date (a day's, its door rows' and hour rows', recorded_on) is
//   text of the form YYYY-MM-DD naming a real calendar date, each day once;
// - every count (lines_read, unshown, launches) is an integer from 0 to
//   2^24 - 1: a day is recorded only while all the board's totals stay
//   below 2^24, and a day's count is a difference of two such totals;
// - an hour is an integer from 0 to 23, a day has at most 99 door rows (the
//   doors KESTRAMO.DAT can list) and 24 hour rows, and no door or hour row
//   stands without its day;
// - every text is UTF-8 and no longer than a board text (32767 bytes of
//   code page 437) can become;
// - the board, where the schema has it, is one row of such texts.
// With that, no sum over the whole store can reach 2^53 (3,652,059
// calendar dates, 99 doors, counts below 2^24), so the reports' sums and
// the arithmetic on them never overflow.
//
// A store that does not pass is refused with a Failure whose reason names
// the first day and value that failed, for the report's one line.
#ifndef KESTRAMO_HISTORY_STORED_VALUES_H_
#define KESTRAMO_HISTORY_STORED_VALUES_H_

#include <cstdint>
#include <string_view>

#include "history/history_store.h"

namespace kestramo {

inline constexpr std::int64_t kMaxStoredCount = (std::int64_t{1} << 24) - 1;
inline constexpr int kMaxStoredDoors = 99;
// Above every sum a checked store can give.
inline constexpr std::int64_t kMaxStoredSum = std::int64_t{1} << 53;

// Throws a Failure for the first row that does not pass.
void checkStoredValues(const HistoryStore& store);

// YYYY-MM-DD of a real date of the calendar (years 0000 to 9999).
bool isCalendarDate(std::string_view text);

// Valid UTF-8: no stray or overlong byte, no surrogate, nothing past
// U+10FFFF.
bool isUtf8(std::string_view text);

// A stored value as a refusal shows it: quoted, at most 40 bytes of it.
std::string storedValueShown(std::string_view value);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_STORED_VALUES_H_
