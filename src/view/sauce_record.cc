#include "view/sauce_record.h"

#include <algorithm>
#include <cstdint>

namespace kestramo {

namespace {

constexpr std::size_t kAuthorSize = 20;
constexpr std::size_t kGroupSize = 20;
constexpr std::size_t kDateSize = 8;
constexpr std::size_t kFontNameSize = 22;
constexpr unsigned char kCharacterData = 1;
constexpr unsigned char kAnsiFile = 1;
constexpr std::uint16_t kColumns = 80;
// Letter spacing 8 pixels (bits 1 and 2: 01), as the PNG and web renderings
// draw the cells; no aspect-ratio preference; blinking as on the PC (the
// bulletins have no bright backgrounds to ask for instead).
constexpr unsigned char kFlags = 0x02;

// Character fields are padded with blanks, not ended by a NUL.
void appendPadded(std::string& record, std::string_view text, std::size_t size) {
  record.append(text.substr(0, size));
  record.append(size - std::min(size, text.size()), ' ');
}

void appendLittleEndian(std::string& record, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string_view fittedTitle(std::string_view title) {
  if (title.size() <= kSauceTitleSize) return title;
  const std::size_t blank = title.substr(0, kSauceTitleSize + 1).find_last_of(' ');
  if (blank == std::string_view::npos || blank == 0) return title.substr(0, kSauceTitleSize);
  title = title.substr(0, blank);
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  return title;
}

}  // namespace

std::string sauceRecord(const SauceFields& fields) {
  std::string record = "SAUCE00";
  appendPadded(record, fittedTitle(fields.title), kSauceTitleSize);
  appendPadded(record, "", kAuthorSize);
  appendPadded(record, "", kGroupSize);
  appendPadded(record, fields.date.size() == kDateSize ? fields.date : "", kDateSize);
  appendLittleEndian(record, std::min<std::uint64_t>(fields.fileSize, INT32_MAX), 4);
  record += static_cast<char>(kCharacterData);
  record += static_cast<char>(kAnsiFile);
  appendLittleEndian(record, kColumns, 2);
  appendLittleEndian(record, std::min<std::uint64_t>(fields.lines, UINT16_MAX), 2);
  appendLittleEndian(record, 0, 2);  // TInfo3 and TInfo4: not used by ANSI files
  appendLittleEndian(record, 0, 2);
  record += '\0';  // no comment lines
  record += static_cast<char>(kFlags);
  const std::string_view font = "IBM VGA";
  record.append(font);
  record.append(kFontNameSize - font.size(), '\0');
  return record;
}

}  // namespace kestramo
