// Text from the board or the database made safe inside a web page.
#ifndef KESTRAMO_TEXT_HTML_TEXT_H_
#define KESTRAMO_TEXT_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace kestramo {

// The text with &, <, >, " and ' written as character references.
std::string htmlEscaped(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_HTML_TEXT_H_
