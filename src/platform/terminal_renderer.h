// Keeps a real terminal showing what a model of the PC text screen holds.
// The model stays with its owner; the renderer remembers what it last sent
// and, on each update, sends only the cells that changed, so a cell that was
// overwritten a million times between two updates costs one write. The text
// area is rows 1 to 24 of the terminal inside a scroll region; row 25 is
// never touched. Colours are the PC palette, sent as SGR sequences, unless
// the terminal asked for none. Before its first cells it moves what the
// terminal showed into the scrollback and clears the whole screen, so that a
// terminal larger than 80x25 keeps nothing stale outside the model.
//
// The renderer writes only through the Screen it was given, which must
// outlive it. It is passive: nothing reaches the terminal between update()
// calls.
#ifndef KESTRAMO_PLATFORM_TERMINAL_RENDERER_H_
#define KESTRAMO_PLATFORM_TERMINAL_RENDERER_H_

#include <array>
#include <span>
#include <string>

#include "platform/platform.h"
#include "platform/screen_cell.h"

namespace kestramo {

using ScreenRow = std::array<ScreenCell, kScreenColumns>;

class TerminalRenderer {
 public:
  // utf8: draw code page 437 as Unicode; otherwise as ASCII stand-ins.
  TerminalRenderer(Screen& screen, bool utf8, TerminalTraits traits = {});

  // The model's text area moved up one row since the last update; lets the
  // terminal scroll instead of redrawing every row.
  void noteScroll();
  void bell();

  // Sends whatever makes the terminal show rows (the text area, kTextRows
  // rows) with its cursor at row, column (column 81 shows on column 80).
  void update(std::span<const ScreenRow> rows, int cursorRow, int cursorColumn);

  // A last update, then attributes and scroll region reset and the cursor on
  // the line after the text (the cursor's row, or the next one when the
  // cursor is not at column 1), ready for the shell.
  void finish(std::span<const ScreenRow> rows, int cursorRow, int cursorColumn);

  // What finish() sends after its last update: the bytes that leave the
  // terminal sane with the model's cursor at cursorRow, cursorColumn.
  std::string resetBytes(int cursorRow, int cursorColumn) const;

 private:
  void start();
  void applyScrolls();
  void drawRow(int row, const ScreenRow& wanted);
  void drawCell(int row, int column, const ScreenCell& cell);
  void moveTo(int row, int column);
  void setColours(int foreground, int background);
  void appendGlyph(unsigned char code);

  Screen& screen_;
  bool utf8_;
  TerminalTraits traits_;
  bool started_ = false;
  bool cleared_ = false;
  int pendingScrolls_ = 0;
  int pendingBells_ = 0;
  // What the terminal shows; a cell that no longer matches any model cell
  // (foreground kUnknown) is redrawn at the next update.
  std::array<ScreenRow, kTextRows> shown_{};
  int cursorRow_ = 0;  // 0: unknown, the next cell needs a cursor move
  int cursorColumn_ = 0;
  int foreground_ = -1;  // -1: unknown, the next cell sends its colours
  int background_ = -1;
  std::string out_;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_TERMINAL_RENDERER_H_
