// The 128-byte record that ANSI art readers and boards look for after a
// file's end-of-file mark: its title, its width in columns and its number of
// lines, its kind and the font it is drawn in. Pure.
#ifndef KESTRAMO_VIEW_SAUCE_RECORD_H_
#define KESTRAMO_VIEW_SAUCE_RECORD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kestramo {

inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceTitleSize = 35;

struct SauceFields {
  // Code page 437. A longer title is cut at its last blank that leaves at
  // most 35 bytes (at 35 bytes when it has none), so that a word is not
  // cut in two.
  std::string title;
  // CCYYMMDD, or empty for a date nobody can tell.
  std::string date;
  std::size_t fileSize = 0;  // the bytes before the end-of-file mark
  std::size_t lines = 0;
};

// An 80-column ANSI file in the IBM VGA font with 8-pixel letters, no author,
// no group and no comment. Sizes past the fields' range are given as their
// largest value.
std::string sauceRecord(const SauceFields& fields);

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_SAUCE_RECORD_H_
