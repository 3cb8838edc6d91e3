/*
 * Builds the display form of a text in one pass.
 */
#include "text/shown_text.h"

namespace kestramo {

std::string shownSafely(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  // Unsigned, so that byte >> 4 stays within 0 to 15.
  for (const unsigned char byte : text) {
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

}  // namespace kestramo
