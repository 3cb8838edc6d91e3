// Text from outside the program (a file name, an environment value) made
// fit for a message on standard error, which is often a terminal: a name
// holding ESC would otherwise reach it as a command.
#ifndef KESTRAMO_TEXT_SHOWN_TEXT_H_
#define KESTRAMO_TEXT_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace kestramo {

// Printable ASCII as it is; every other byte as \xNN (upper-case hex).
std::string shownSafely(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_SHOWN_TEXT_H_
