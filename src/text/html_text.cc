/*
 * Escapes text for HTML and builds a page's opening, which ends inside the body, so the caller
 * adds the content and the closing tags.
 */
#include "text/html_text.h"

namespace kestramo {

std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the source, so the ampersand of a reference just written is not escaped
  // again.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string htmlPageStart(std::string_view title, std::string_view styleSheet) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  page += title;
  page += "</title>\n<style>\n";
  // Goes in as it is: references are not decoded inside a style element, so an escaped '>' would
  // spoil a selector.
  page += styleSheet;
  page += "</style>\n</head>\n<body>\n";
  return page;
}

}  // namespace kestramo
