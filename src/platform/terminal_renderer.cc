#include "platform/terminal_renderer.h"

#include <algorithm>

#include "platform/pc_palette.h"
#include "text/cp437.h"

namespace kestramo {

namespace {

constexpr std::uint8_t kUnknown = 0xFF;
constexpr ScreenCell kUnknownCell{0, kUnknown, kUnknown};

// Below this many blanks, sending them is as short as erasing to the line end.
constexpr int kShortestErase = 4;

bool isUnknownRow(const ScreenRow& row) {
  return std::all_of(row.begin(), row.end(), [](const ScreenCell& c) { return c == kUnknownCell; });
}

}  // namespace

TerminalRenderer::TerminalRenderer(Screen& screen, bool utf8, TerminalTraits traits)
    : screen_(screen), utf8_(utf8), traits_(traits) {
  for (ScreenRow& row : shown_) row.fill(kUnknownCell);
}

void TerminalRenderer::noteScroll() {
  if (pendingScrolls_ < kTextRows) ++pendingScrolls_;
}

void TerminalRenderer::bell() { ++pendingBells_; }

void TerminalRenderer::update(std::span<const ScreenRow> rows, int cursorRow, int cursorColumn) {
  if (!started_) start();
  applyScrolls();
  out_.append(static_cast<std::size_t>(pendingBells_), '\a');
  pendingBells_ = 0;
  for (int row = 1; row <= kTextRows; ++row) {
    const ScreenRow& wanted = rows[static_cast<std::size_t>(row - 1)];
    if (wanted != shown_[row - 1]) drawRow(row, wanted);
  }
  moveTo(cursorRow, std::min(cursorColumn, kScreenColumns));
  if (!out_.empty()) {
    screen_.write(out_);
    out_.clear();
  }
}

void TerminalRenderer::finish(std::span<const ScreenRow> rows, int cursorRow, int cursorColumn) {
  update(rows, cursorRow, cursorColumn);
  out_ += resetBytes(cursorRow, cursorColumn);
  started_ = false;
  foreground_ = background_ = -1;
  cursorRow_ = 0;
  screen_.write(out_);
  out_.clear();
}

std::string TerminalRenderer::resetBytes(int cursorRow, int cursorColumn) const {
  // Resetting the scroll region homes the cursor, so the move comes after it.
  std::string bytes = traits_.colour ? "\x1b[0m\x1b[r" : "\x1b[r";
  bytes += "\x1b[" + std::to_string(cursorRow) + ";1H";
  // A line left open gets a line end, which scrolls the whole screen when the
  // text reaches the terminal's last row.
  if (cursorColumn > 1) bytes += '\n';
  return bytes;
}

void TerminalRenderer::start() {
  if (!cleared_) {
    // Line ends on the bottom row scroll everything shown into the
    // scrollback, as a terminal's own clear command does; then the whole
    // screen is cleared, however large it is.
    const int rows = traits_.rows > 0 ? traits_.rows : kScreenRows;
    out_ += "\x1b[r\x1b[" + std::to_string(rows) + ";1H";
    out_.append(static_cast<std::size_t>(rows), '\n');
    out_ += "\x1b[H\x1b[2J";
    cleared_ = true;
  }
  out_ += "\x1b[1;24r";
  started_ = true;
  cursorRow_ = 0;
}

void TerminalRenderer::applyScrolls() {
  const int count = pendingScrolls_;
  pendingScrolls_ = 0;
  if (count == 0 || std::all_of(shown_.begin(), shown_.end(), isUnknownRow)) return;
  if (count < kTextRows) {
    // A line feed on the region's last row scrolls the region only.
    moveTo(kTextRows, 1);
    out_.append(static_cast<std::size_t>(count), '\n');
    std::move(shown_.begin() + count, shown_.end(), shown_.begin());
  }
  // The terminal fills a scrolled-in row in its own way; redraw it.
  for (int row = std::max(0, kTextRows - count); row < kTextRows; ++row) {
    shown_[row].fill(kUnknownCell);
  }
}

void TerminalRenderer::drawRow(int row, const ScreenRow& wanted) {
  ScreenRow& shown = shown_[row - 1];
  // The row's trailing blanks of one background can be erased in one go.
  int tail = kScreenColumns;
  const ScreenCell& last = wanted[kScreenColumns - 1];
  if (last.character == ' ') {
    while (tail > 0 && wanted[tail - 1].character == ' ' &&
           (wanted[tail - 1].background & 7) == (last.background & 7)) {
      --tail;
    }
  }
  const bool erase = kScreenColumns - tail >= kShortestErase &&
                     !std::equal(wanted.begin() + tail, wanted.end(), shown.begin() + tail);
  const int end = erase ? tail : kScreenColumns;
  for (int column = 1; column <= end; ++column) {
    if (wanted[column - 1] != shown[column - 1]) drawCell(row, column, wanted[column - 1]);
  }
  if (!erase) return;
  moveTo(row, tail + 1);
  if (background_ < 0 || (background_ & 7) != (last.background & 7)) {
    setColours(last.foreground, last.background);
  }
  out_ += "\x1b[K";
  std::copy(wanted.begin() + tail, wanted.end(), shown.begin() + tail);
}

void TerminalRenderer::drawCell(int row, int column, const ScreenCell& cell) {
  moveTo(row, column);
  // A blank shows only its background.
  const bool blankOnSameBackground =
      cell.character == ' ' && background_ >= 0 && (background_ & 7) == (cell.background & 7);
  if (!blankOnSameBackground) setColours(cell.foreground, cell.background);
  appendGlyph(cell.character);
  shown_[row - 1][column - 1] = cell;
  // After the last column the terminal's cursor waits to wrap (or, on a wider
  // terminal, moves on): either way the next cell is placed explicitly.
  if (column == kScreenColumns) {
    cursorRow_ = 0;
  } else {
    ++cursorColumn_;
  }
}

void TerminalRenderer::moveTo(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out_ += "\x1b[";
  out_ += std::to_string(row);
  out_ += ';';
  out_ += std::to_string(column);
  out_ += 'H';
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::setColours(int foreground, int background) {
  if (foreground == foreground_ && background == background_) return;
  if (traits_.colour) out_ += sgrColours(foreground, background);
  foreground_ = foreground;
  background_ = background;
}

void TerminalRenderer::appendGlyph(unsigned char code) {
  if (utf8_) {
    out_ += cp437ToUtf8(code);
  } else {
    out_ += cp437ToAscii(code);
  }
}

}  // namespace kestramo
