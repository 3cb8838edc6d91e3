// The words that make a day log line door activity: the keyword "door"
// anywhere in the line, or "Opened" at its start after blanks.
#ifndef KESTRAMO_LOGS_KEYWORDS_H_
#define KESTRAMO_LOGS_KEYWORDS_H_

#include <string_view>

#include "text/byte_scan.h"

namespace kestramo {

inline constexpr std::string_view kKeyword = "door";
inline constexpr std::string_view kPrefix = "Opened";

// The first "door" that lies whole in [begin, end), or end. No "door" holds
// a line end, so over many lines a match that starts inside a line lies
// inside it.
inline const char* findKeyword(const char* begin, const char* end) {
  return findPattern(begin, end, kKeyword);
}

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_KEYWORDS_H_
