// How a bulletin's bytes read as text: pipe colour codes, line ends, tabs,
// glyphs and the end-of-file mark. Every form the viewer writes (terminal,
// ANSI file, web page, screen cells) is built from the same reading, so
// they cannot disagree about where a line ends or what a code is.
#ifndef KESTRAMO_VIEW_BULLETIN_READER_H_
#define KESTRAMO_VIEW_BULLETIN_READER_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestramo {

inline constexpr int kLastForegroundCode = 15;
inline constexpr int kLastPipeCode = 23;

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

// Receives a bulletin's text in order.
class BulletinSink {
 public:
  virtual ~BulletinSink() = default;
  virtual void code(int code) = 0;
  virtual void tab() = 0;
  // Any other byte of code page 437, control bytes included.
  virtual void glyph(unsigned char byte) = 0;
  virtual void endLine() = 0;
};

// CR LF or a lone LF ends a line; a lone CR is a glyph (code page 437's
// note), though a day log's reader takes it as a line end. The logs are read
// as the board reads them, so that the counts are the board's; a bulletin is
// shown for what its bytes are. The bulletin writer ends every line with CR
// LF, so a lone CR is a byte somebody else put there, and a terminal that
// obeyed it would draw the rest of the line over its start and hide both
// the text and the fault. A last line without a line end gets one, unless
// it holds nothing but codes. A byte 26, the DOS end-of-file mark, ends the
// text.
void readBulletin(std::string_view bytes, BulletinSink& sink);

// The current colours as codes set them: lines start in light grey on black,
// as on the board, and a colour holds until a code changes it, across line
// ends too.
struct BulletinColours {
  int foreground = 7;
  int background = 0;
  void apply(int code) {
    if (code <= kLastForegroundCode) {
      foreground = code;
    } else {
      background = code - (kLastForegroundCode + 1);
    }
  }
};

}  // namespace kestramo

#endif  // KESTRAMO_VIEW_BULLETIN_READER_H_
