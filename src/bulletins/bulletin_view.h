// A bulletin as the board's callers see it, turned into bytes for a host
// terminal: pipe colour codes become colours of the PC palette (as SGR
// sequences) and code page 437 becomes UTF-8 or ASCII stand-ins. Pure: it
// touches no terminal and no file.
#ifndef KESTRAMO_BULLETINS_BULLETIN_VIEW_H_
#define KESTRAMO_BULLETINS_BULLETIN_VIEW_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestramo {

// A pipe colour code: "|" and one or two digits. Two digits are taken when
// they form a code (0 to 23), else one, so "|123" is |12 before the text 3
// and "|24" is |2 before the text 4.
struct PipeCode {
  int code;            // 0..15 foreground, 16..23 background 0..7
  std::size_t length;  // bytes, the "|" included: 2 or 3
};

// The code that text starts with; none when text does not start with "|"
// and a digit (such a "|" is shown as it is).
std::optional<PipeCode> readPipeCode(std::string_view text);

struct ViewOptions {
  bool utf8 = true;    // code page 437 as Unicode; else ASCII stand-ins
  bool colour = true;  // SGR colours; else the codes are only removed
};

// Lines start in light grey on black, as on the board, and a colour holds
// until a code changes it, across line ends too. Attributes are reset at the
// end of each line, so a pager or a scrolling terminal never carries a
// colour into the next line. CR LF (or a lone LF) becomes "\n"; a last line
// without a line end gets one. A tab is passed on for the terminal to move;
// every other byte below 32 shows as its glyph, so nothing in a bulletin is
// taken as a terminal control. A byte 26, the DOS end-of-file mark, ends
// the text.
std::string renderBulletin(std::string_view bytes, const ViewOptions& options);

}  // namespace kestramo

#endif  // KESTRAMO_BULLETINS_BULLETIN_VIEW_H_
