// The 80x25 console. On a terminal of at least 80x24 that can address its
// cursor it is an exact model of the screen (cells, cursor with its
// pending-wrap state, colours) and a renderer keeps the real terminal equal
// to it. With standard output redirected it becomes a byte stream instead:
// CR LF for every line break, a column counter of its own, no colours and no
// clearing. A smaller terminal, or one whose TERM is dumb or unset, gets the
// same text as lines (the line mode): plain line ends, colours as SGR, code
// page 437 as glyphs. There byte 29 steps back one cell as on the screen, so
// a day log's progress mark spins in place on the log's line; the line is
// sent a few times a second, and a terminal that may not honour a backspace
// (TERM dumb or unset) is sent no mark at all. NO_COLOR leaves every colour
// sequence out. The console writes through the platform's Screen, which must
// outlive it.
#ifndef KESTRAMO_IO_CONSOLE_H_
#define KESTRAMO_IO_CONSOLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/screen_cell.h"
#include "text/failure.h"

namespace kestramo {

// A character and the colours that were current when it was written.
using Cell = ScreenCell;

class TerminalRenderer;

class Console {
 public:
  explicit Console(Platform& platform);
  ~Console();

  void clearScreen();
  // Failure 5 for a foreground outside 0..31 or a background outside 0..15;
  // the colours then stay as they were.
  void setColour(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
      throw Failure(kIllegalFunctionCall);
    }
    foreground_ = foreground;
    background_ = background;
  }
  void printText(std::string_view text) {
    // One byte that fits on the line, with nothing but a column to move:
    // the progress mark, drawn every third line, stays inline.
    if (text.size() == 1 && (lines_      ? lineOneByte(text[0])
                             : streamed_ ? streamOneByte(text[0])
                                         : putOneByte(text[0]))) {
      return;
    }
    printItem(text);
  }
  // Each byte printed as an item of its own, as printText of it would; on
  // the redirected stream in bulk. The bytes must not be line controls
  // (9 to 13).
  void printByteItems(std::string_view bytes);
  void printNumber(float value);
  void printNumber(std::int16_t value);
  void tabTo(int column);
  void endLine();
  void endRequest();
  // Brings the terminal up to date and leaves it sane for the shell, or
  // writes out the redirected bytes still held; called when the run ends,
  // and by the destructor if nobody did. Between calls, a terminal is
  // brought up to date at every endLine and every tenth of a second or so
  // (a quarter in the line mode) while items are printed.
  void finish();
  // The bytes that leave the terminal sane from where the console stands
  // now (attributes and scroll region reset, the cursor on the line after
  // the text), as finish() sends them; empty when there is no terminal.
  std::string terminalResetBytes() const;

  bool redirected() const { return streamed_ && !lines_; }
  bool lineMode() const { return lines_; }
  // The model (terminal mode); rows and columns count from 1.
  const Cell& cell(int row, int column) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  // Redirected output is written in chunks this large; every byte still
  // gets out, at the latest when the console finishes.
  static constexpr std::size_t kStreamChunk = 64 * 1024;
  // A long log prints a progress mark every third line; reading the clock
  // once in so many items keeps the pacing off the hot path.
  static constexpr int kItemsPerClockCheck = 64;
  static constexpr unsigned char kCursorLeftCode = 29;
  static bool isStreamControl(char c) { return c >= 9 && c <= 13; }

  // A character that only takes a cell (not one of the control codes).
  static bool isPrintable(unsigned char c) {
    return !(c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31));
  }
  // The common cases of a one-byte item; false leaves it to printItem.
  bool streamOneByte(char c) {
    if (lines_ || streamColumn_ > kScreenColumns || streamSize_ + 1 >= kStreamChunk ||
        isStreamControl(c)) {
      return false;
    }
    stream_[streamSize_++] = c;
    ++streamColumn_;
    return true;
  }
  bool putOneByte(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (column_ > kScreenColumns) return false;
    if (c == kCursorLeftCode && column_ > 1) {
      --column_;
    } else if (isPrintable(c)) {
      cells_[row_ - 1][column_ - 1] =
          Cell{c, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
      ++column_;
    } else {
      return false;
    }
    if (++itemsSinceClock_ >= kItemsPerClockCheck) updateTerminalOnTime();
    return true;
  }
  // The progress mark's bytes in the line mode: a step back, or a cell
  // written over on the line.
  bool lineOneByte(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (lineCursor_ >= kScreenColumns) return false;
    if (c == kCursorLeftCode) {
      if (lineCursor_ > 0) --lineCursor_;
    } else if (lineCursor_ < line_.size() && isPrintable(c)) {
      line_[lineCursor_++] =
          Cell{c, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    } else {
      return false;
    }
    if (++itemsSinceClock_ >= kItemsPerClockCheck) updateTerminalOnTime();
    return true;
  }
  void printItem(std::string_view text);
  int currentColumn0() const;  // column counted from 0 for tabs and the fit rule
  void writeItem(std::string_view text);
  void writeBlanks(int count);
  void breakLine();  // a line break in either mode
  void putByte(unsigned char byte);
  void putPrintable(unsigned char byte);
  void lineBreak();
  void scroll();
  void clearTextArea();
  void streamByte(unsigned char byte);
  void lineByte(unsigned char byte);
  void putLineCell(unsigned char byte);
  // Sends the terminal what changed on the line; all of it when the line is
  // done, else what it can show without taking anything back.
  void sendLine(bool whole);
  bool canStepBackTo(std::size_t cell) const;
  void sendLineCell(std::size_t cell);
  void lineColours(const Cell& cell);
  void lineEnd();
  void flushStream();
  void updateTerminal();
  // Hands the screen the bytes that restore the terminal should a signal end
  // the run before the next update.
  void prepareInterruptReset();
  void updateTerminalNowAndThen();
  void updateTerminalOnTime();

  Platform& platform_;
  bool streamed_;  // redirected, or the line mode
  bool lines_;     // the line mode, on a terminal
  bool colour_;
  bool finished_ = false;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;  // 81 is the pending-wrap state
  int foreground_ = 7;
  int background_ = 0;
  int streamColumn_ = 1;  // redirected mode
  // Line mode: the line as the screen would hold it, the cells of it the
  // terminal was sent, each one's cursor (from 0), bytes not yet written,
  // and the colours last sent (-1: none since the last reset).
  std::vector<Cell> line_;
  std::vector<Cell> sent_;
  std::size_t lineCursor_ = 0;
  std::size_t sentCursor_ = 0;
  bool backspace_ = false;  // the terminal honours a backspace
  int paneColumns_ = 0;     // 0 when the host cannot tell
  bool utf8_ = false;
  std::string lineOut_;
  int lineForeground_ = -1;
  int lineBackground_ = -1;
  // Redirected mode: bytes not yet written; a line break may take the
  // chunk two bytes past its size before it is written.
  std::unique_ptr<char[]> stream_;
  std::size_t streamSize_ = 0;
  std::unique_ptr<TerminalRenderer> renderer_;
  int itemsSinceClock_ = 0;  // terminal mode: pacing of the updates
  std::uint64_t lastUpdate_ = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_IO_CONSOLE_H_
