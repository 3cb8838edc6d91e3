// Text from the board or the database made safe inside a web page.
#ifndef KESTRAMO_TEXT_HTML_TEXT_H_
#define KESTRAMO_TEXT_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace kestramo {

// The text with &, <, >, " and ' written as character references.
std::string htmlEscaped(std::string_view text);

// A page's head and the opening of its body, alike on every page the
// programs write; the title is page text already escaped.
std::string htmlPageStart(std::string_view title, std::string_view styleSheet);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_HTML_TEXT_H_
