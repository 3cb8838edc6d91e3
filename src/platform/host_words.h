// What the programs' own words say of the host they were built for: its
// name, and whether it has manual pages or only KESTRAMO.DOC beside the
// programs, so that the banner and the help send the reader to something
// that is there. The bulletins never use these words: they are the same
// bytes whichever host wrote them.
#ifndef KESTRAMO_PLATFORM_HOST_WORDS_H_
#define KESTRAMO_PLATFORM_HOST_WORDS_H_

#include <string_view>

namespace kestramo {

#ifdef _WIN32
inline constexpr std::string_view kHostName = "Windows";
inline constexpr bool kHostHasManualPages = false;
#else
inline constexpr std::string_view kHostName = "Linux";
inline constexpr bool kHostHasManualPages = true;
#endif

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_HOST_WORDS_H_
