// The words that make a day log line door activity: the keyword "door"
// anywhere in the line, or "Opened" at its start after blanks.
#ifndef KESTRAMO_LOGS_KEYWORDS_H_
#define KESTRAMO_LOGS_KEYWORDS_H_

#include <string_view>

namespace kestramo {

inline constexpr std::string_view kKeyword = "door";
inline constexpr std::string_view kPrefix = "Opened";

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_KEYWORDS_H_
