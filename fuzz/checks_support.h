// Small helpers shared by the checks.
#ifndef KESTRAMO_FUZZ_CHECKS_SUPPORT_H_
#define KESTRAMO_FUZZ_CHECKS_SUPPORT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kestramo::fuzz {

// The bytes with everything outside printable ASCII written as \xNN, so a
// report shows exactly what differed.
std::string visible(std::string_view bytes, std::size_t limit = 120);

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

inline std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace kestramo::fuzz

#endif  // KESTRAMO_FUZZ_CHECKS_SUPPORT_H_
