/*
 * Builds the rows of a screen for one kind of terminal and cuts bulletins into lines of the same
 * kind. DoorRow tracks the column reached and the colours last sent, so colour codes cost no width
 * and repeated ones are left out. bulletinLines takes one of two paths: ansiLines cuts the
 * converted text and carries the colour from line to line, while PlainSink collects the text that
 * readBulletin feeds it. The resulting lines can go into a DoorRow through prepared().
 */
#include "door/door_rows.h"

#include <algorithm>

#include "text/cp437.h"
#include "view/bulletin_ansi.h"
#include "view/bulletin_reader.h"

namespace kestramo {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kLowerHalfBlock = 220;
constexpr std::string_view kResetSequence = "\x1b[0m";

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A line of a bulletin's ANSI form cut at width glyphs, and the last colour
// sequence in it, which the next line starts in.
struct CutLine {
  ShownLine shown;
  std::string lastSequence;
};

// Scanning goes on past the cut, since a sequence out there still decides the colour of the next
// line. At width 2, a line of a, b, c and then ESC[0m keeps "ab" but returns ESC[0m as
// lastSequence.
CutLine cutAnsiLine(std::string_view line, int width) {
  CutLine cut;
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) == kEscape && i + 1 < line.size() &&
        line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      // A sequence without its final byte takes the rest of the line; min keeps end in range.
      end = std::min(end + 1, line.size());
      const std::string_view sequence = line.substr(i, end - i);
      cut.lastSequence = sequence;
      if (cut.shown.glyphs < width) cut.shown.bytes += sequence;
      i = end;
      continue;
    }
    if (cut.shown.glyphs < width) {
      cut.shown.bytes += line[i];
      ++cut.shown.glyphs;
    }
    ++i;
  }
  return cut;
}

std::vector<ShownLine> ansiLines(std::string_view bulletin, int width) {
  std::string whole = ansiBulletin(bulletin);
  // Left in place after a final line break, the reset would count as one more line.
  if (whole.ends_with(kResetSequence)) whole.resize(whole.size() - kResetSequence.size());
  std::vector<ShownLine> lines;
  std::string state = ansiColourSequence(7, 0);
  std::string_view rest = whole;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    CutLine cut = cutAnsiLine(line, width);
    cut.shown.bytes.insert(0, state);
    lines.push_back(std::move(cut.shown));
    if (!cut.lastSequence.empty()) state = cut.lastSequence;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return lines;
}

// The plain form: the text without codes, tabs as the board's screen shows
// them (blanks to the next stop of eight, never onto the last column).
class PlainSink final : public BulletinSink {
 public:
  explicit PlainSink(int width) : width_(width) {}
  void code(int) override {}
  void tab() override {
    // From column 5 this writes three blanks to reach 8; from 75 it stops at 79 instead of 80.
    const int last = kDoorColumns - 1;
    if (column_ >= last) return;
    const int stop = std::min((column_ / 8 + 1) * 8, last);
    while (column_ < stop) put(' ');
  }
  void glyph(unsigned char byte) override { put(doorAscii(byte)); }
  void endLine() override {
    lines_.push_back(std::move(line_));
    line_ = ShownLine();
    column_ = 0;
  }
  std::vector<ShownLine> take() { return std::move(lines_); }

 private:
  void put(char c) {
    // Counts past the cut too: tab() loops until column_ reaches its stop and would never end
    // otherwise.
    ++column_;
    if (line_.glyphs >= width_) return;
    line_.bytes += c;
    ++line_.glyphs;
  }
  int width_;
  int column_ = 0;
  ShownLine line_;
  std::vector<ShownLine> lines_;
};

}  // namespace

char doorAscii(unsigned char byte) {
  if (byte == kLowerHalfBlock) return '.';
  return cp437ToAscii(byte);
}

DoorRow& DoorRow::colour(int foreground, int background) {
  if (!ansi_ || (foreground == foreground_ && background == background_)) return *this;
  foreground_ = foreground;
  background_ = background;
  out_ += ansiColourSequence(foreground, background);
  return *this;
}

DoorRow& DoorRow::text(std::string_view cp437) {
  for (const char c : cp437) {
    if (column_ >= width_) break;
    const auto byte = static_cast<unsigned char>(c);
    if (!ansi_) {
      out_ += doorAscii(byte);
    } else {
      out_ += isControl(byte) ? cp437ToAscii(byte) : c;
    }
    ++column_;
  }
  return *this;
}

DoorRow& DoorRow::padTo(int column) {
  const int to = std::min(column, width_);
  if (to > column_) text(std::string(static_cast<std::size_t>(to - column_), ' '));
  return *this;
}

DoorRow& DoorRow::prepared(std::string_view bytes, int glyphs) {
  // All or nothing, as a cut here could split an escape sequence.
  if (column_ + glyphs > width_) return *this;
  out_ += bytes;
  column_ += glyphs;
  // The prepared bytes set colours of their own.
  foreground_ = -1;
  background_ = -1;
  return *this;
}

std::string DoorRow::take() {
  if (ansi_) {
    // An empty row stays empty, which the painter tests for when it draws a new screen.
    if (!out_.empty()) out_ += kResetSequence;
  } else {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
  }
  std::string row = std::move(out_);
  // A moved-from string has no set content, so it is cleared before the row is used again.
  out_.clear();
  column_ = 0;
  foreground_ = -1;
  background_ = -1;
  return row;
}

std::vector<ShownLine> bulletinLines(std::string_view bulletin, bool ansi, int width) {
  if (ansi) return ansiLines(bulletin, width);
  PlainSink sink(width);
  readBulletin(bulletin, sink);
  return sink.take();
}

}  // namespace kestramo
