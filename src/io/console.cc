#include "io/console.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "platform/pc_palette.h"
#include "platform/terminal_renderer.h"
#include "text/cp437.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace kestramo {

namespace {

// Often enough for the progress mark to be seen spinning.
constexpr std::uint64_t kUpdateIntervalMs = 100;
// A terminal that scrolls its own lines (often a slow one, or a pane over a
// remote link) is spared all but a few of the marks.
constexpr std::uint64_t kLineUpdateIntervalMs = 250;

// The model needs rows 1 to 24 and 80 columns, and cursor addressing; a size
// the host cannot tell is taken to be enough.
bool fitsTheModel(const TerminalTraits& traits) {
  return traits.cursorAddressing && (traits.rows == 0 || traits.rows >= kTextRows) &&
         (traits.columns == 0 || traits.columns >= kScreenColumns);
}

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {
  Screen& screen = platform.screen();
  const TerminalTraits traits = screen.terminalTraits();
  const bool terminal = screen.isTerminal();
  streamed_ = !terminal || !fitsTheModel(traits);
  lines_ = terminal && streamed_;
  colour_ = terminal && traits.colour;
  if (lines_) {
    backspace_ = traits.cursorAddressing;
    paneColumns_ = traits.columns;
    utf8_ = screen.isUtf8();
    lastUpdate_ = platform.monotonicMilliseconds();
  } else if (streamed_) {
    stream_ = std::make_unique<char[]>(kStreamChunk + 2);
  } else {
    renderer_ = std::make_unique<TerminalRenderer>(screen, screen.isUtf8(), traits);
    lastUpdate_ = platform.monotonicMilliseconds();
  }
}

Console::~Console() { finish(); }

void Console::clearScreen() {
  if (streamed_) return;
  clearTextArea();
  row_ = 1;
  column_ = 1;
}

void Console::printItem(std::string_view text) {
  writeItem(text);
  if (!redirected()) updateTerminalNowAndThen();
}

void Console::printNumber(float value) { printText(NumberText(value) + ' '); }

void Console::printNumber(std::int16_t value) { printText(NumberText(value) + ' '); }

void Console::tabTo(int column) {
  int n = std::max(column, 0);
  if (n > kScreenColumns) n %= kScreenColumns;
  const int target = n == 0 ? 0 : n - 1;
  int c0 = currentColumn0();
  if (target < c0) {
    breakLine();
    c0 = 0;
  }
  writeBlanks(target - c0);
  if (!redirected()) updateTerminalNowAndThen();
}

void Console::endLine() {
  breakLine();
  if (!redirected()) updateTerminal();
}

void Console::endRequest() {}

void Console::finish() {
  if (lines_) {
    if (!finished_) {
      sendLine(true);
      lineOut_ += terminalResetBytes();
      flushStream();
    }
  } else if (streamed_) {
    flushStream();
  } else if (!finished_) {
    renderer_->finish(std::span<const ScreenRow>(cells_.data(), kTextRows), row_, column_);
  }
  if (!redirected()) platform_.screen().prepareReset({});
  finished_ = true;
}

std::string Console::terminalResetBytes() const {
  if (lines_) {
    std::string bytes = lineForeground_ >= 0 ? "\x1b[0m" : "";
    if (!sent_.empty()) bytes += '\n';
    return bytes;
  }
  if (streamed_) return std::string();
  return renderer_->resetBytes(row_, column_);
}

const Cell& Console::cell(int row, int column) const {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns);
  return cells_[row - 1][column - 1];
}

void Console::printByteItems(std::string_view bytes) {
  if (!redirected()) {
    for (const char& c : bytes) printText(std::string_view(&c, 1));
    return;
  }
  // A one-byte item past the last column starts a new line first; the
  // bytes up to that column, or up to a full chunk, are copied at once.
  while (!bytes.empty()) {
    assert(!isStreamControl(bytes.front()));
    if (streamColumn_ > kScreenColumns) streamByte('\n');
    const std::size_t room = std::min<std::size_t>(
        static_cast<std::size_t>(kScreenColumns - streamColumn_ + 1), kStreamChunk - streamSize_);
    const std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.data(), n, stream_.get() + streamSize_);
    streamSize_ += n;
    streamColumn_ += static_cast<int>(n);
    bytes.remove_prefix(n);
    if (streamSize_ >= kStreamChunk) flushStream();
  }
}

int Console::currentColumn0() const {
  if (lines_) return static_cast<int>(lineCursor_);
  return (streamed_ ? streamColumn_ : column_) - 1;
}

void Console::writeItem(std::string_view text) {
  const int c0 = currentColumn0();
  if (!text.empty() && static_cast<long>(text.size()) > kScreenColumns - c0 && c0 != 0) {
    breakLine();
  }
  if (streamed_) {
    for (char c : text) streamByte(static_cast<unsigned char>(c));
  } else {
    for (char c : text) putByte(static_cast<unsigned char>(c));
  }
}

void Console::writeBlanks(int count) {
  for (int i = 0; i < count; ++i) {
    if (streamed_) {
      streamByte(' ');
    } else {
      putPrintable(' ');
    }
  }
}

void Console::breakLine() {
  if (streamed_) {
    streamByte('\n');
  } else {
    lineBreak();
  }
}

void Console::putByte(unsigned char byte) {
  switch (byte) {
    case 7:
      renderer_->bell();
      break;
    case 9:
      do {
        putPrintable(' ');
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      lineBreak();
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      break;
    case 12:
      clearScreen();
      break;
    case 28:
      if (column_ < kScreenColumns) {
        ++column_;
      } else if (row_ < kTextRows) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = kScreenColumns;
      }
      break;
    case 30:
      if (row_ > 1) --row_;
      break;
    case 31:
      if (row_ < kTextRows) ++row_;
      break;
    default:
      putPrintable(byte);
  }
}

void Console::putPrintable(unsigned char byte) {
  if (column_ > kScreenColumns) lineBreak();
  cells_[row_ - 1][column_ - 1] =
      Cell{byte, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  ++column_;
}

void Console::lineBreak() {
  column_ = 1;
  if (row_ < kTextRows) {
    ++row_;
  } else {
    scroll();
  }
}

void Console::scroll() {
  std::move(cells_.begin() + 1, cells_.begin() + kTextRows, cells_.begin());
  cells_[kTextRows - 1].fill(
      Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)});
  renderer_->noteScroll();
}

void Console::clearTextArea() {
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(background_)};
  for (int row = 0; row < kTextRows; ++row) cells_[row].fill(blank);
}

void Console::streamByte(unsigned char byte) {
  if (lines_) {
    lineByte(byte);
    return;
  }
  switch (byte) {
    case 10:
    case 13:
      stream_[streamSize_++] = '\r';
      stream_[streamSize_++] = '\n';
      streamColumn_ = 1;
      break;
    case 11:
    case 12:
      stream_[streamSize_++] = static_cast<char>(byte);
      streamColumn_ = 1;
      break;
    case 9:
      stream_[streamSize_++] = '\t';
      streamColumn_ = (streamColumn_ - 1) / 8 * 8 + 9;
      break;
    default:
      stream_[streamSize_++] = static_cast<char>(byte);
      ++streamColumn_;
  }
  if (streamSize_ >= kStreamChunk) flushStream();
}

// The redirected stream's text as a terminal shows it: lines break where
// the redirected stream breaks them, except that byte 29 steps back one cell
// as it does on the screen, so that the progress marks of a log stay on the
// log's line however many there are.
void Console::lineByte(unsigned char byte) {
  switch (byte) {
    case 7:
      lineOut_ += '\a';
      break;
    case 9:
      do {
        putLineCell(' ');
      } while (lineCursor_ % 8 != 0);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      lineEnd();
      break;
    case 29:
      if (lineCursor_ > 0) --lineCursor_;
      break;
    case 28:
      ++lineCursor_;
      break;
    case 30:
    case 31:
      // Moves to another row, which a line cannot make.
      break;
    default:
      putLineCell(byte);
  }
}

void Console::putLineCell(unsigned char byte) {
  const Cell cell{byte, static_cast<std::uint8_t>(foreground_),
                  static_cast<std::uint8_t>(background_)};
  if (lineCursor_ >= line_.size()) {
    line_.resize(lineCursor_, Cell{' ', cell.foreground, cell.background});
    line_.push_back(cell);
  } else {
    line_[lineCursor_] = cell;
  }
  ++lineCursor_;
}

void Console::sendLine(bool whole) {
  std::size_t end = line_.size();
  if (!whole && !backspace_) {
    // A cell the terminal cannot take back waits until something is written
    // after it: a progress mark is written over before then, and so is the
    // blank in front of the marks. Only what the line ends with is sent as
    // it stands.
    end = std::min(end, lineCursor_ > 0 ? lineCursor_ - 1 : 0);
    while (end > sent_.size() && line_[end - 1].character == ' ') --end;
  } else if (!whole && paneColumns_ > 0 && end > 0 &&
             end % static_cast<std::size_t>(paneColumns_) == 0) {
    // Nor is the terminal's cursor left past the last column of a row.
    --end;
  }
  for (std::size_t cell = 0; cell < end; ++cell) {
    if (cell < sent_.size() && (sent_[cell] == line_[cell] || !canStepBackTo(cell))) continue;
    if (sentCursor_ > cell) lineOut_.append(sentCursor_ - cell, '\b');
    sentCursor_ = std::min(sentCursor_, cell);
    while (sentCursor_ <= cell) sendLineCell(sentCursor_);
  }
}

// A backspace at the start of a row the terminal wrapped, or in the state
// after its last column, does not do the same on every terminal.
bool Console::canStepBackTo(std::size_t cell) const {
  if (!backspace_) return false;
  if (cell >= sentCursor_ || paneColumns_ <= 0) return true;
  const auto width = static_cast<std::size_t>(paneColumns_);
  return sentCursor_ % width != 0 && sentCursor_ / width == cell / width;
}

void Console::sendLineCell(std::size_t cell) {
  const Cell& shown = line_[cell];
  lineColours(shown);
  if (utf8_) {
    lineOut_ += cp437ToUtf8(shown.character);
  } else {
    lineOut_ += cp437ToAscii(shown.character);
  }
  if (cell < sent_.size()) {
    sent_[cell] = shown;
  } else {
    sent_.push_back(shown);
  }
  sentCursor_ = cell + 1;
}

void Console::lineColours(const Cell& cell) {
  if (!colour_ || (cell.foreground == lineForeground_ && cell.background == lineBackground_)) {
    return;
  }
  lineOut_ += sgrColours(cell.foreground, cell.background);
  lineForeground_ = cell.foreground;
  lineBackground_ = cell.background;
}

void Console::lineEnd() {
  sendLine(true);
  // A colour left on would fill the terminal's next line when it scrolls.
  if (lineForeground_ >= 0) lineOut_ += "\x1b[0m";
  lineForeground_ = lineBackground_ = -1;
  lineOut_ += '\n';
  line_.clear();
  sent_.clear();
  lineCursor_ = 0;
  sentCursor_ = 0;
  if (lineOut_.size() >= kStreamChunk) flushStream();
}

void Console::flushStream() {
  if (lines_) {
    if (!lineOut_.empty()) platform_.screen().write(lineOut_);
    lineOut_.clear();
    prepareInterruptReset();
    return;
  }
  if (streamSize_ == 0) return;
  platform_.screen().write(std::string_view(stream_.get(), streamSize_));
  streamSize_ = 0;
}

void Console::updateTerminal() {
  if (lines_) {
    sendLine(false);
    flushStream();
  } else {
    renderer_->update(std::span<const ScreenRow>(cells_.data(), kTextRows), row_, column_);
    prepareInterruptReset();
  }
  lastUpdate_ = platform_.monotonicMilliseconds();
}

void Console::prepareInterruptReset() {
  // Should a signal end the run before the next update, these bytes leave
  // the terminal as after a finished run. The terminal echoes the interrupt
  // key (^C) where the cursor stands, so the prompt's line is cleared on
  // the full screen; in the line mode, at the start of a line, the prompt
  // is written over it (a dumb terminal knows no erase).
  std::string bytes = terminalResetBytes();
  if (!streamed_) {
    bytes += "\x1b[K";
  } else if (sent_.empty()) {
    bytes += '\r';
  }
  platform_.screen().prepareReset(bytes);
}

void Console::updateTerminalNowAndThen() {
  if (++itemsSinceClock_ < kItemsPerClockCheck) return;
  updateTerminalOnTime();
}

void Console::updateTerminalOnTime() {
  itemsSinceClock_ = 0;
  const std::uint64_t interval = lines_ ? kLineUpdateIntervalMs : kUpdateIntervalMs;
  if (platform_.monotonicMilliseconds() - lastUpdate_ >= interval) updateTerminal();
}

}  // namespace kestramo
