// The rows of a door screen as the caller's terminal takes them: code page
// 437 text in the board's colours for an ANSI terminal, or 7-bit text for a
// plain one, never wider than the screen. Pure.
#ifndef KESTRAMO_DOOR_DOOR_ROWS_H_
#define KESTRAMO_DOOR_DOOR_ROWS_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestramo {

inline constexpr int kDoorColumns = 80;

// The 7-bit stand-in of a byte of code page 437 on a plain terminal: ASCII
// letters and signs as they are, box lines as - | + =, blocks as #, the
// lower half block that tops a rising bar as '.', any other byte its
// nearest ASCII or '?'.
char doorAscii(unsigned char byte);

// One row, built left to right; what passes width is cut off.
class DoorRow {
 public:
  DoorRow(bool ansi, int width) : ansi_(ansi), width_(width) {}
  // Foreground 0 to 15 on background 0 to 7.
  DoorRow& colour(int foreground, int background = 0);
  // Each byte one glyph of code page 437; control bytes are drawn as their
  // look-alikes, never sent as controls.
  DoorRow& text(std::string_view cp437);
  // Blanks up to column (from 0).
  DoorRow& padTo(int column);
  // Bytes already made for this terminal (a bulletin's line), glyphs wide.
  DoorRow& prepared(std::string_view bytes, int glyphs);
  int column() const { return column_; }
  // The row's bytes: for ANSI ending in the default colours, for a plain
  // terminal without trailing blanks.
  std::string take();

 private:
  bool ansi_;
  int width_;
  int column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
  std::string out_;
};

// A bulletin's line as a screen row: its bytes for the terminal and how
// many columns they fill.
struct ShownLine {
  std::string bytes;
  int glyphs = 0;
};

// The lines of a bulletin (its bytes as the bulletin writers leave them)
// for an ANSI terminal: the text of each line is the same bytes as in the
// bulletin's ANSI form (view/bulletin_ansi.h), led by the colour its line
// starts in, so that any line can be drawn alone; or, for a plain terminal,
// the text without its colour codes and with stand-ins for the bytes above
// 126. Each is cut at width columns.
std::vector<ShownLine> bulletinLines(std::string_view bulletin, bool ansi, int width);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_ROWS_H_
