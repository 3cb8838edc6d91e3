/*
 * Turns a bulletin's bytes into terminal text in one pass. The loop takes each position as a line
 * end, a colour code, a tab or a glyph, tried in that order, and passes it to a renderer that
 * holds the wanted colours apart from those last sent. Codes alone write nothing; the colours go
 * out with the next tab or glyph.
 */
#include "bulletins/bulletin_view.h"

#include "platform/cp437.h"
#include "platform/pc_palette.h"

namespace kestramo {

namespace {

constexpr int kLastForeground = 15;
constexpr int kLastCode = 23;
constexpr char kEndOfFileMark = 26;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class BulletinRenderer {
 public:
  explicit BulletinRenderer(const ViewOptions& options) : options_(options) {}

  void code(int code) {
    if (code <= kLastForeground) {
      foreground_ = code;
    } else {
      // Code 16 gives background 0 and 23 gives 7; the foreground stays.
      background_ = code - (kLastForeground + 1);
    }
  }

  void tab() {
    applyColours();
    out_ += '\t';
  }

  void glyph(unsigned char byte) {
    applyColours();
    if (options_.utf8) {
      out_ += cp437ToUtf8(byte);
    } else {
      out_ += cp437ToAscii(byte);
    }
  }

  void endLine() {
    if (coloured_) out_ += "\x1b[0m";
    // After the reset the next glyph must send its colours again, though the wanted ones are
    // unchanged.
    coloured_ = false;
    lineOpen_ = false;
    out_ += '\n';
  }

  std::string finish() {
    if (lineOpen_) endLine();
    // Moves the text out, so this must be the last call on the renderer.
    return std::move(out_);
  }

 private:
  void applyColours() {
    // Set ahead of the colour check, so plain output gets its last line end too.
    lineOpen_ = true;
    if (!options_.colour) return;
    // The shown colours mean something only while coloured_ holds; before that even matching
    // values must be sent.
    if (coloured_ && foreground_ == shownForeground_ && background_ == shownBackground_) return;
    out_ += "\x1b[0;";
    out_ += std::to_string(foregroundSgr(foreground_));
    out_ += ';';
    out_ += std::to_string(backgroundSgr(background_));
    out_ += 'm';
    coloured_ = true;
    shownForeground_ = foreground_;
    shownBackground_ = background_;
  }

  // A reference: the options must outlive the renderer.
  const ViewOptions& options_;
  int foreground_ = 7;
  int background_ = 0;
  bool coloured_ = false;  // SGR colours sent since the last reset
  int shownForeground_ = 0;
  int shownBackground_ = 0;
  bool lineOpen_ = false;  // something shown since the last line end
  std::string out_;
};

}  // namespace

std::optional<PipeCode> readPipeCode(std::string_view text) {
  if (text.size() < 2 || text[0] != '|' || !isDigit(text[1])) return std::nullopt;
  const int first = text[1] - '0';
  if (text.size() >= 3 && isDigit(text[2])) {
    const int both = first * 10 + (text[2] - '0');
    if (both <= kLastCode) return PipeCode{both, 3};
  }
  return PipeCode{first, 2};
}

std::string renderBulletin(std::string_view bytes, const ViewOptions& options) {
  BulletinRenderer renderer(options);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kEndOfFileMark) break;
    // A CR without an LF right after it falls through and shows as a glyph.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      renderer.endLine();
      i += 2;
    } else if (c == '\n') {
      renderer.endLine();
      ++i;
    } else if (const auto code = readPipeCode(bytes.substr(i))) {
      renderer.code(code->code);
      i += code->length;
    } else if (c == '\t') {
      renderer.tab();
      ++i;
    } else {
      renderer.glyph(static_cast<unsigned char>(c));
      ++i;
    }
  }
  return renderer.finish();
}

}  // namespace kestramo
