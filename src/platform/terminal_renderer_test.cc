/*
 * Checks the bytes the renderer sends, with a MemoryScreen collecting them in its output string in
 * place of a terminal. Each test fills a 24-row model, hands it to update() or finish() and
 * searches or compares what was collected. The renderer keeps state between calls: the first
 * update carries the start-up sequence, later ones only differences. The output string keeps
 * growing, so a test that compares a later call's whole output clears it first.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/memory/memory_platform.h"

namespace kestramo {
namespace {

using Rows = std::array<ScreenRow, kTextRows>;

Rows blankRows() {
  Rows rows;
  for (ScreenRow& row : rows) row.fill(ScreenCell{});
  return rows;
}

// Row and column count from 1, as in the terminal's cursor sequences. Nothing is clipped, so the
// text must end by column 80.
void write(Rows& rows, int row, int column, std::string_view text, int fg = 7, int bg = 0) {
  for (char c : text) {
    rows[row - 1][column - 1] =
        ScreenCell{static_cast<unsigned char>(c), static_cast<std::uint8_t>(fg),
                   static_cast<std::uint8_t>(bg)};
    ++column;
  }
}

// Rows of every cursor position sent.
std::vector<int> rowsAddressed(const std::string& bytes) {
  static const std::regex cup("\x1b\\[(\\d+);(\\d+)H");
  std::vector<int> rows;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), cup);
       it != std::sregex_iterator(); ++it) {
    rows.push_back(std::stoi((*it)[1]));
    EXPECT_LE(std::stoi((*it)[2]), kScreenColumns);
  }
  return rows;
}

TEST(TerminalRendererTest, ColoursFollowThePcPalette) {
  struct Case {
    int fg, bg;
    const char* sgr;
  };
  // The PC numbers blue 1 and red 4, SGR the reverse, so 1 becomes 34 and 4 becomes 31.
  // Foregrounds 8 to 15 use 90 to 97, and 16 adds blinking: 28 is 16 + 12, hence 5 and 91. A
  // background drops its bright bit: 12 is 8 + 4 and gives 41.
  const Case cases[] = {
      {0, 0, "\x1b[0;30;40m"},  {1, 0, "\x1b[0;34;40m"},    {2, 0, "\x1b[0;32;40m"},
      {3, 0, "\x1b[0;36;40m"},  {4, 0, "\x1b[0;31;40m"},    {5, 0, "\x1b[0;35;40m"},
      {6, 0, "\x1b[0;33;40m"},  {7, 0, "\x1b[0;37;40m"},    {8, 0, "\x1b[0;90;40m"},
      {9, 0, "\x1b[0;94;40m"},  {12, 0, "\x1b[0;91;40m"},   {14, 0, "\x1b[0;93;40m"},
      {15, 0, "\x1b[0;97;40m"}, {28, 0, "\x1b[0;5;91;40m"}, {17, 0, "\x1b[0;5;34;40m"},
      {7, 1, "\x1b[0;37;44m"},  {7, 6, "\x1b[0;37;43m"},    {7, 12, "\x1b[0;37;41m"},
  };
  for (const Case& c : cases) {
    MemoryScreen screen;
    TerminalRenderer renderer(screen, true);
    Rows rows = blankRows();
    write(rows, 1, 1, "A", c.fg, c.bg);
    renderer.update(rows, 1, 2);
    EXPECT_NE(screen.output.find(std::string(c.sgr) + "A"), std::string::npos)
        << c.fg << " on " << c.bg;
  }
}

TEST(TerminalRendererTest, CodePage437Glyphs) {
  // The length is given because the text holds a zero byte, at which a plain C string would end;
  // that byte must show as a space.
  const std::string text("\xcd\xc4\xfe\x01\x1d\x80\x00\xdb", 8);
  const std::pair<bool, std::string> cases[] = {{true, "═─■☺↔Ç █"}, {false, "=-#o-C #"}};
  for (const auto& [utf8, shown] : cases) {
    MemoryScreen screen;
    TerminalRenderer renderer(screen, utf8);
    Rows rows = blankRows();
    // Gets the start-up sequence and the colours out of the way, so that the glyphs of the second
    // update directly follow the cursor move.
    renderer.update(rows, 1, 1);
    write(rows, 3, 10, text);
    renderer.update(rows, 1, 1);
    EXPECT_NE(screen.output.find("\x1b[3;10H" + shown), std::string::npos) << utf8;
  }
}

TEST(TerminalRendererTest, TextAreaIsAScrollRegionAboveRow25) {
  MemoryScreen screen;
  TerminalRenderer renderer(screen, true);
  Rows rows = blankRows();
  for (int row = 1; row <= kTextRows; ++row) write(rows, row, 1, "line " + std::to_string(row));
  renderer.update(rows, 24, 8);
  EXPECT_NE(screen.output.find("\x1b[2J\x1b[1;24r"), std::string::npos);

  // Two scrolls: two line feeds on the region's last row, then the two new
  // rows are drawn and nothing else.
  screen.output.clear();
  // Old rows 3 to 24 become rows 1 to 22, as two scrolls leave them.
  std::move(rows.begin() + 2, rows.end(), rows.begin());
  rows[22].fill(ScreenCell{});
  rows[23].fill(ScreenCell{});
  write(rows, 23, 1, "new 23");
  write(rows, 24, 1, "new 24");
  renderer.noteScroll();
  renderer.noteScroll();
  renderer.update(rows, 24, 7);
  // rfind from position 0 matches only at the very start, so the scrolling must come before any
  // drawing.
  EXPECT_EQ(screen.output.rfind("\x1b[24;1H\n\n", 0), 0u);
  for (int row : rowsAddressed(screen.output)) EXPECT_GE(row, 23);
  EXPECT_NE(screen.output.find("new 23"), std::string::npos);
  EXPECT_NE(screen.output.find("new 24"), std::string::npos);
  EXPECT_EQ(screen.output.find("line"), std::string::npos);

  renderer.finish(rows, 24, 7);
  for (int row : rowsAddressed(screen.output)) EXPECT_LE(row, 24);
}

// The region is reset first so that the line feeds scroll the whole terminal, one for each row: 40
// rows take 40. The region set afterwards is 1 to 24 whatever the size.
TEST(TerminalRendererTest, StartsByScrollingTheScreenAwayAndClearingAllOfIt) {
  const struct {
    TerminalTraits traits;
    std::string start;
  } cases[] = {
      {{.rows = 40, .columns = 120},
       "\x1b[r\x1b[40;1H" + std::string(40, '\n') + "\x1b[H\x1b[2J\x1b[1;24r"},
      {{.rows = 25, .columns = 80},
       "\x1b[r\x1b[25;1H" + std::string(25, '\n') + "\x1b[H\x1b[2J\x1b[1;24r"},
      // A size the host cannot tell: the model's own 25 rows.
      {{}, "\x1b[r\x1b[25;1H" + std::string(25, '\n') + "\x1b[H\x1b[2J\x1b[1;24r"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    TerminalRenderer renderer(screen, true, c.traits);
    Rows rows = blankRows();
    write(rows, 1, 1, "text");
    renderer.update(rows, 1, 5);
    EXPECT_EQ(screen.output.substr(0, c.start.size()), c.start) << c.traits.rows;
    // Only once: the next update draws the change alone.
    screen.output.clear();
    write(rows, 2, 1, "more");
    renderer.update(rows, 2, 5);
    // No colour sequence, since 7 on 0 is still in force, and no closing move, since four letters
    // from column 1 leave the cursor at column 5.
    EXPECT_EQ(screen.output, "\x1b[2;1Hmore");
    screen.output.clear();
    renderer.finish(rows, 2, 5);
    EXPECT_EQ(screen.output, "\x1b[0m\x1b[r\x1b[2;1H\n");
  }
}

TEST(TerminalRendererTest, NoColourSendsNoSgrAtAll) {
  MemoryScreen screen;
  TerminalRenderer renderer(screen, true, {.rows = 25, .columns = 80, .colour = false});
  Rows rows = blankRows();
  write(rows, 1, 1, "yellow", 14, 1);
  write(rows, 2, 1, "blinking", 28, 0);
  renderer.update(rows, 3, 1);
  renderer.finish(rows, 3, 1);
  EXPECT_NE(screen.output.find("yellow"), std::string::npos);
  EXPECT_NE(screen.output.find("blinking"), std::string::npos);
  EXPECT_FALSE(std::regex_search(screen.output, std::regex("\x1b\\[[0-9;]*m"))) << screen.output;
  EXPECT_EQ(renderer.resetBytes(3, 1), "\x1b[r\x1b[3;1H");
}

TEST(TerminalRendererTest, OverwritesBetweenUpdatesCostOneCell) {
  MemoryScreen screen;
  TerminalRenderer renderer(screen, true);
  Rows rows = blankRows();
  write(rows, 5, 1, "Processing: SYSOP.LOG  ");
  renderer.update(rows, 5, 24);
  screen.output.clear();
  const char marks[] = "-|/|\\";
  // The last pass has m = 99999: 99999 % 5 is 4, the backslash, and 99999 % 15 + 1 is 10. Column
  // 23 holds the text's final space, so drawing there leaves the cursor at column 24 as asked.
  for (int m = 0; m < 100000; ++m) write(rows, 5, 23, std::string(1, marks[m % 5]), m % 15 + 1);
  renderer.update(rows, 5, 24);
  // Only the last mark is sent: '\' in colour 10 (light green).
  EXPECT_EQ(screen.output, "\x1b[5;23H\x1b[0;92;40m\\");
  screen.output.clear();
  renderer.update(rows, 5, 24);
  EXPECT_EQ(screen.output, "");
}

// At column 1 the line is still free and the prompt goes there; otherwise a line feed takes it one
// lower. The region is reset before the move, because that reset homes the cursor and a line feed
// on row 24 would otherwise scroll the text.
TEST(TerminalRendererTest, FinishLeavesThePromptBelowTheText) {
  const struct {
    int row, column;
    const char* tail;
  } cases[] = {
      {5, 1, "\x1b[0m\x1b[r\x1b[5;1H"},
      {5, 12, "\x1b[0m\x1b[r\x1b[5;1H\n"},
      {24, 81, "\x1b[0m\x1b[r\x1b[24;1H\n"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    TerminalRenderer renderer(screen, true);
    Rows rows = blankRows();
    write(rows, 1, 1, "text");
    renderer.finish(rows, c.row, c.column);
    const std::string tail = c.tail;
    // The sizes are unsigned, so with a shorter output the subtraction below would wrap round.
    ASSERT_GE(screen.output.size(), tail.size());
    EXPECT_EQ(screen.output.substr(screen.output.size() - tail.size()), tail) << c.row;
  }
}

}  // namespace
}  // namespace kestramo
