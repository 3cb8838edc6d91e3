#include "view/bulletin_reader.h"

#include "text/text_ops.h"

namespace kestramo {

std::optional<PipeCode> readPipeCode(std::string_view text) {
  if (text.size() < 2 || text[0] != '|' || !IsDigit(text[1])) return std::nullopt;
  const int first = text[1] - '0';
  if (text.size() >= 3 && IsDigit(text[2])) {
    const int both = first * 10 + (text[2] - '0');
    if (both <= kLastPipeCode) return PipeCode{both, 3};
  }
  return PipeCode{first, 2};
}

void readBulletin(std::string_view bytes, BulletinSink& sink) {
  bool lineOpen = false;  // something shown since the last line end
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kEndOfFileMark) break;
    // Only CR LF and LF end a line: a lone CR is shown (see the header).
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      sink.endLine();
      lineOpen = false;
      i += 2;
    } else if (c == '\n') {
      sink.endLine();
      lineOpen = false;
      ++i;
    } else if (const auto code = readPipeCode(bytes.substr(i))) {
      sink.code(code->code);
      i += code->length;
    } else if (c == '\t') {
      sink.tab();
      lineOpen = true;
      ++i;
    } else {
      sink.glyph(static_cast<unsigned char>(c));
      lineOpen = true;
      ++i;
    }
  }
  if (lineOpen) sink.endLine();
}

}  // namespace kestramo
