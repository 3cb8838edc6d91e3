/*
 * Drives the console against an in-memory host and checks its three forms: the cell model on a
 * full terminal, the raw byte stream when output is redirected, and the line mode for terminals
 * the model does not fit. The constructor reads the host's screen settings once and picks the form
 * from them, so a test has to set those before it builds a Console. Model tests look mainly at
 * cells and cursor position; stream and line tests compare the bytes collected in
 * screenOutput.output. Those bytes are held back until an update, a full chunk, finish or the
 * destructor, which is why some tests close the console in an inner scope before comparing.
 */
#include "io/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "test_support.h"
#include "text/cp437.h"
#include "text/failure.h"

namespace kestramo {
namespace {

// The platform member exists by the time the constructor body runs, so a Console a test builds on
// it sees a terminal and takes the cell model. Table tests make a host of their own for each case
// instead, because a console keeps its cursor, cells and colours.
struct ConsoleTest : public testing::Test {
  ConsoleTest() { platform.screenOutput.terminal = true; }

  // Moves the cursor by printing: row - 1 line ends, then column - 1 dots.
  void placeCursor(Console& console, int row, int column) {
    // Counts on a cursor still at row 1, column 1. Rows past 24 cannot be reached, since a line
    // end there scrolls instead of moving down.
    for (int r = 1; r < row; ++r) console.endLine();
    // Column 81 gives 80 dots and so the pending-wrap state; column 82 would already wrap to the
    // next row. A column below 1 would turn into a huge string length.
    console.printText(std::string(column - 1, '.'));
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(console.cursorRow(), row);
    ASSERT_EQ(console.cursorColumn(), column);
  }

  // Characters of one row, columns 1 to 80.
  std::string rowText(const Console& console, int row) {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c)
      text += static_cast<char>(console.cell(row, c).character);
    return text;
  }

  MemoryPlatform platform;
};

// An item longer than the room left on the line is moved whole to the next line, unless it starts
// at column 1, where a break would gain nothing. With 70 characters out there is room for 10: an
// item of 11 goes to row 2 and leaves the cursor at column 12.
TEST_F(ConsoleTest, FitRuleBreaksBeforeAnItemThatDoesNotFit) {
  struct Case {
    int before;  // characters already on the line
    int length;  // of the item, written as 'x'
    int row;     // where the item's first character lands
    int column;
    int cursorRow;
    int cursorColumn;
  };
  // clang-format off
  const Case cases[] = {
      {70, 10, 1, 71, 1, 81},  // exactly fills the line: pending wrap
      {70, 11, 2, 1, 2, 12},
      {80, 0, 1, 81, 1, 81},   // an empty item never breaks
      {80, 1, 2, 1, 2, 2},     // pending wrap: the item goes to the next row
      {0, 100, 1, 1, 2, 21},   // too long for any line: starts at column 1, wraps
      {5, 100, 2, 1, 3, 21},
      {0, 80, 1, 1, 1, 81},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    Console console(host);
    console.printText(std::string(c.before, 'a'));
    console.printText(std::string(c.length, 'x'));
    const std::string label = std::to_string(c.before) + "+" + std::to_string(c.length);
    EXPECT_EQ(console.cursorRow(), c.cursorRow) << label;
    EXPECT_EQ(console.cursorColumn(), c.cursorColumn) << label;
    // An empty item has no first character, and its expected column 81 lies outside what cell()
    // accepts.
    if (c.length > 0) {
      EXPECT_EQ(console.cell(c.row, c.column).character, 'x') << label;
      if (c.column > 1) {
        // The neighbour on the left must still be from the first item, which proves that the
        // second one started exactly here and not earlier.
        EXPECT_EQ(console.cell(c.row, c.column - 1).character, 'a') << label;
      }
    }
  }
}

// tabTo treats a negative column as 0, and both 0 and 1 mean the first column. Only values above
// 80 are reduced modulo 80: 85 becomes 5, 81 becomes 1, and 160 becomes 0 and so column 1, while
// 80 itself stays 80. A target left of the cursor breaks the line first and then writes blanks
// from column 1.
TEST_F(ConsoleTest, ColumnTab) {
  struct Case {
    int before;
    int tab;
    int row;
    int column;
  };
  const Case cases[] = {
      {0, 23, 1, 23},
      {10, 11, 1, 11},  // a tab to the current column writes nothing
      {10, 5, 2, 5},    // already past: continues on a new line
      {0, 0, 1, 1},
      {0, -5, 1, 1},
      {10, 0, 2, 1},
      {10, -3, 2, 1},
      {10, 1, 2, 1},
      {0, 80, 1, 80},
      {0, 81, 1, 1},
      {10, 81, 2, 1},
      {0, 85, 1, 5},
      {0, 160, 1, 1},
      {80, 80, 2, 80},  // from pending wrap every tab is behind
                        // the cursor
      {80, 0, 2, 1},
  };
  for (const Case& c : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    Console console(host);
    console.printText(std::string(c.before, 'a'));
    console.tabTo(c.tab);
    const std::string label = std::to_string(c.before) + " tab " + std::to_string(c.tab);
    EXPECT_EQ(console.cursorRow(), c.row) << label;
    EXPECT_EQ(console.cursorColumn(), c.column) << label;
  }
}

TEST_F(ConsoleTest, TabBlanksTakeTheCurrentColours) {
  Console console(platform);
  console.setColour(14, 1);
  // Blanks go to columns 1 to 3 and the cursor stops on column 4, whose cell is not written and so
  // keeps its initial colours.
  console.tabTo(4);
  EXPECT_EQ(console.cell(1, 3), (Cell{' ', 14, 1}));
  EXPECT_EQ(console.cell(1, 4), (Cell{' ', 7, 0}));
}

TEST_F(ConsoleTest, EightyCharactersAndALineEndUseOneRow) {
  Console console(platform);
  console.printText(std::string(80, 'a'));
  // The wrap is put off until another character arrives. Were it done with the 80th one, the line
  // end below would leave an empty row and 'b' would land on row 3.
  EXPECT_EQ(console.cursorColumn(), 81);
  console.endLine();
  console.printText("b");
  EXPECT_EQ(console.cell(2, 1).character, 'b');
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(ConsoleTest, ControlCodesMoveTheCursorAndWriteNothing) {
  struct Case {
    int row, column;
    char code;
    int toRow, toColumn;
  };
  // Codes 29 and 28 cross from one row to its neighbour but stop at the corners of the text area:
  // 28 at row 24, column 80 neither moves nor scrolls. From pending wrap, 29 steps back to column
  // 80, and a line end takes one row, not two.
  const Case cases[] = {
      {5, 1, 29, 4, 80}, {1, 1, 29, 1, 1},     {3, 10, 29, 3, 9},  {3, 81, 29, 3, 80},
      {3, 80, 28, 4, 1}, {24, 80, 28, 24, 80}, {3, 5, 28, 3, 6},   {3, 81, 28, 4, 1},
      {1, 5, 30, 1, 5},  {3, 5, 30, 2, 5},     {24, 5, 31, 24, 5}, {3, 5, 31, 4, 5},
      {7, 33, 11, 1, 1}, {4, 9, 7, 4, 9},      {4, 81, 7, 4, 81},  {4, 9, 10, 5, 1},
      {4, 9, 13, 5, 1},  {4, 81, 13, 5, 1},
  };
  for (const Case& c : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    Console console(host);
    // One item from column 1, so that the fit rule cannot move the code
    // away from the pending-wrap state of column 81.
    for (int r = 1; r < c.row; ++r) console.endLine();
    console.printText(std::string(c.column - 1, '.') + c.code);
    const std::string label = "code " + std::to_string(c.code) + " at " + std::to_string(c.row) +
                              "," + std::to_string(c.column);
    EXPECT_EQ(console.cursorRow(), c.toRow) << label;
    EXPECT_EQ(console.cursorColumn(), c.toColumn) << label;
    // All 24 rows are compared, so a code that wrote a cell or shifted the text would show up
    // wherever it did so.
    for (int row = 1; row <= kTextRows; ++row) {
      const std::string dots = std::string(row == c.row ? std::min(c.column - 1, 80) : 0, '.');
      EXPECT_EQ(rowText(console, row), dots + std::string(80 - dots.size(), ' ')) << label;
    }
  }
}

TEST_F(ConsoleTest, BellReachesTheTerminal) {
  Console console(platform);
  console.printText("\x07");
  // A line end updates the terminal at once, so the bell can be looked for without calling finish.
  console.endLine();
  EXPECT_NE(platform.screenOutput.output.find('\a'), std::string::npos);
}

TEST_F(ConsoleTest, HorizontalTabGoesToTheNextStopOfEight) {
  // A tab writes its first blank before it tests for a stop, so from column 9, itself a stop, it
  // runs on to 17. From 73 it fills the row and ends in pending wrap at 81.
  const std::vector<std::pair<int, int>> cases = {{1, 9}, {8, 9}, {9, 17}, {73, 81}, {78, 81}};
  for (auto [from, to] : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    Console console(host);
    placeCursor(console, 1, from);
    console.printText("\t");
    EXPECT_EQ(console.cursorColumn(), to) << from;
    EXPECT_EQ(console.cursorRow(), 1) << from;
  }
  Console console(platform);
  placeCursor(console, 1, 81);
  console.printText("\t");  // at least one blank, so a new line
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 9);
}

TEST_F(ConsoleTest, ProgressMarkOverwritesOneCell) {
  Console console(platform);
  test_support::showProgressLine(console, "SYSOP.LOG", 20);
  // The last of these 51 characters is a blank: no mark is left standing after the closing dots.
  EXPECT_EQ(rowText(console, 1).substr(0, 51),
            "Processing: SYSOP.LOG ... Processing Completed ... ");
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(ConsoleTest, LineBreakOnTheLastRowScrollsTheTextAreaOnly) {
  Console console(platform);
  for (int row = 1; row <= kTextRows; ++row) {
    console.printText("row " + std::to_string(row));
    // The 24th row is left open, so nothing has scrolled before the colours change.
    if (row < kTextRows) console.endLine();
  }
  console.setColour(2, 4);
  // Rows 2 to 24 move up by one, and the freed row 24 is filled with blanks in the current
  // colours, 2 on 4. Row 25 is outside the text area and keeps its initial cells.
  console.endLine();
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(rowText(console, 1).substr(0, 6), "row 2 ");
  EXPECT_EQ(rowText(console, 23).substr(0, 7), "row 24 ");
  for (int c = 1; c <= kScreenColumns; ++c) {
    EXPECT_EQ(console.cell(24, c), (Cell{' ', 2, 4}));
    EXPECT_EQ(console.cell(25, c), Cell{});
  }
  // A wrap on the last row scrolls the same way.
  console.printText(std::string(81, 'w'));
  // The 81st character forces the scroll: the 80 before it move up to row 23 and it starts row 24
  // alone.
  EXPECT_EQ(console.cell(23, 80).character, 'w');
  EXPECT_EQ(console.cell(24, 1).character, 'w');
  EXPECT_EQ(rowText(console, 1).substr(0, 6), "row 3 ");
}

TEST_F(ConsoleTest, ColoursAndClearing) {
  Console console(platform);
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  console.setColour(28, 0);
  console.printText("A");
  EXPECT_EQ(console.cell(1, 1), (Cell{'A', 28, 0}));
  // Each pair breaks one limit by one. Both values are checked before either is stored, so a valid
  // half of a refused pair must not take effect either.
  const std::pair<int, int> refused[] = {{32, 0}, {0, 16}, {-1, 0}, {7, -1}};
  for (const auto& colours : refused) {
    const auto setColours = [&] { console.setColour(colours.first, colours.second); };
    EXPECT_EQ(test_support::failureOf(setColours), 5) << colours.first << "," << colours.second;
    EXPECT_EQ(console.foreground(), 28);
    EXPECT_EQ(console.background(), 0);
  }
  // The highest values allowed; a failure thrown here would fail the test.
  console.setColour(31, 15);
  console.setColour(3, 1);
  console.printText("\x0c");  // clears like clearScreen
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.cell(1, 1), (Cell{' ', 3, 1}));
  // Clearing fills rows 1 to 24 with the colours current at that moment and stops short of row 25.
  EXPECT_EQ(console.cell(24, 80), (Cell{' ', 3, 1}));
  EXPECT_EQ(console.cell(25, 1), Cell{});
}

// Redirected: the exact bytes that reach standard output.
TEST(RedirectedConsoleTest, Transcript) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*run)(Console&);
    std::string bytes;
  };
  const Case cases[] = {
      {"line ends",
       [](Console& c) {
         // Codes 10 and 13 each become a full CR LF, so a lone carriage return also starts a new
         // line.
         c.printText("ab\ncd\re");
         c.endLine();
       },
       "ab\r\ncd\r\ne\r\n"},
      {"bell and cursor left pass through",
       [](Console& c) {
         c.printText("\x07");
         c.printText("x\x1d");
         // Ending a request adds no bytes to the stream.
         c.endRequest();
       },
       "\x07x\x1d"},
      {"colours and clearing are not sent",
       [](Console& c) {
         c.setColour(12, 0);
         c.clearScreen();
         c.printText("A");
       },
       "A"},
      {"bell and cursor left take a column",
       [](Console& c) {
         // After 79 characters the bell takes column 80, though on the screen it would take no
         // cell. The next byte then finds the line full and gets a line break in front of it.
         c.printText(std::string(79, 'a'));
         c.printText("\x07");
         c.printText("\x1d");
       },
       std::string(79, 'a') + "\x07\r\n\x1d"},
      {"tab by the counter",
       [](Console& c) {
         // The tab byte is sent as it is and moves the counter from 3 to 9, so tabbing to 12 needs
         // three blanks. After the bar the counter is 13, and column 5 can only be reached on a
         // new line.
         c.printText("ab\t");
         c.tabTo(12);
         c.printText("|");
         c.tabTo(5);
         c.printText("|");
       },
       "ab\t   |\r\n    |"},
      {"form feed resets the counter",
       [](Console& c) {
         // Without the reset the counter would stand past column 70, and an item of 20 would get a
         // line break first.
         c.printText(std::string(70, 'a') + "\x0c");
         c.printText(std::string(20, 'b'));
       },
       std::string(70, 'a') + "\x0c" + std::string(20, 'b')},
      {"long item is not broken",
       [](Console& c) {
         // The long item gets a break before it but none inside. It leaves the counter at 101,
         // past the last column, so even a single character then starts a new line.
         c.printText("a");
         c.printText(std::string(100, 'b'));
         c.printText("c");
       },
       "a\r\n" + std::string(100, 'b') + "\r\nc"},
      {"number item under the fit rule",
       [](Console& c) {
         // The number is printed as one item of three characters with its blanks, and only two
         // columns are left.
         c.printText(std::string(78, 'a'));
         c.printNumber(std::int16_t{9});
       },
       std::string(78, 'a') + "\r\n 9 "},
  };
  for (const Case& c : cases) {
    MemoryPlatform host;
    {
      // The destructor finishes the console a second time when this scope closes; the comparison
      // after it shows that this repeats no bytes.
      Console console(host);
      ASSERT_TRUE(console.redirected());
      c.run(console);
      console.finish();
    }
    EXPECT_EQ(host.screenOutput.output, c.bytes) << c.name;
  }
}

TEST(RedirectedConsoleTest, ProgressMarksWrapByTheCounter) {
  MemoryPlatform host;
  Console console(host);
  console.printText("Processing: ");
  console.printText("SYSOP.LOG");
  console.printText("  ");  // counter at 24
  // Columns 24 to 80 leave 57 places: 28 pairs take 56, and the step-back byte of the 29th pair
  // takes the last. Its mark is therefore the first byte after the line break.
  for (int m = 0; m < 30; ++m) {
    console.printText("\x1d");
    console.printText("-");
  }
  console.finish();
  const std::string expected = "Processing: SYSOP.LOG  " + [] {
    std::string marks;
    for (int m = 0; m < 28; ++m) marks += "\x1d-";
    return marks + "\x1d\r\n-\x1d-";
  }();
  EXPECT_EQ(host.screenOutput.output, expected);
}

// Bytes printed at once come out as the same bytes printed one item each,
// from any column (past the last one too) and across the chunks; the
// column they leave behind decides where the next item goes.
TEST(RedirectedConsoleTest, ByteItemsAtOnceAsOneByOne) {
  const std::string pattern = "\x1d-\x1d|\x1d/\x1d|\x1d\\";
  // The leads leave the counter at column 1, in mid-line, on the last column, just past it and far
  // past it, since an item of 130 from column 1 is not broken.
  const std::vector<std::string> leads = {"", "Processing: ", std::string(79, 'a'),
                                          std::string(80, 'a'), std::string(130, 'a')};
  for (const std::string& lead : leads) {
    // Either side of one full line, one byte more than two lines, and more than the 65536 bytes of
    // a chunk, so that the bulk copy is split by both limits.
    for (const std::size_t count : {1, 2, 80, 81, 161, 70000}) {
      std::string bytes;
      while (bytes.size() < count) bytes += pattern;
      bytes.resize(count);
      MemoryPlatform bulk;
      MemoryPlatform single;
      {
        // Both consoles are closed by this scope, whose end writes out the bytes still held.
        Console atOnce(bulk);
        Console oneByOne(single);
        atOnce.printText(lead);
        oneByOne.printText(lead);
        atOnce.printByteItems(bytes);
        for (const char& c : bytes) oneByOne.printText(std::string_view(&c, 1));
        atOnce.printText("next item");
        oneByOne.printText("next item");
      }
      EXPECT_EQ(bulk.screenOutput.output, single.screenOutput.output)
          << lead.size() << " then " << count;
    }
  }
}

TEST(RedirectedConsoleTest, EveryByteGetsOutWithoutFinish) {
  MemoryPlatform host;
  std::string expected;
  {
    Console console(host);
    for (int i = 0; i < 50000; ++i) {
      console.printText("\x1d");
      console.printText("/");
      expected += "\x1d/";
      // Forty pairs fill 80 columns exactly. The line end comes before the next byte, so the fit
      // rule adds no break of its own and one CR LF per line is expected.
      if (i % 40 == 39) {
        console.endLine();
        expected += "\r\n";
      }
    }
  }
  // The total is 102500 bytes: one chunk is written while printing, and the rest has to come from
  // the destructor.
  EXPECT_EQ(host.screenOutput.output, expected);
}

TEST(ConsoleModeTest, TheTerminalDecidesBetweenModelLinesAndStream) {
  // Neither flag set means the cell model. The smallest size it accepts is 24 rows by 80 columns,
  // and one row or one column less gives the line mode. Without a terminal the output is a
  // redirected stream whatever the traits say.
  const struct {
    bool terminal;
    TerminalTraits traits;
    bool lines, redirected;
  } cases[] = {
      {true, {.rows = 25, .columns = 80}, false, false},
      {true, {.rows = 24, .columns = 80}, false, false},
      {true, {.rows = 40, .columns = 120}, false, false},
      {true, {}, false, false},  // a size nobody can tell
      {true, {.rows = 23, .columns = 80}, true, false},
      {true, {.rows = 25, .columns = 79}, true, false},
      {true, {.rows = 20, .columns = 60}, true, false},
      {true, {.rows = 25, .columns = 80, .cursorAddressing = false}, true, false},
      {false, {.rows = 25, .columns = 80}, false, true},
      {false, {.rows = 20, .columns = 60, .cursorAddressing = false}, false, true},
  };
  for (const auto& c : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = c.terminal;
    host.screenOutput.traits = c.traits;
    Console console(host);
    EXPECT_EQ(console.lineMode(), c.lines) << c.traits.rows << "x" << c.traits.columns;
    EXPECT_EQ(console.redirected(), c.redirected) << c.traits.rows << "x" << c.traits.columns;
  }
}

TEST(LineModeConsoleTest, TheStreamAsATerminalShowsIt) {
  // Each mark steps back onto the same cell, and the closing dots start on that cell too. The line
  // is first sent at its end, so only the final content goes out and the marks' colours 1 and 2 do
  // not appear in the bytes.
  const auto progress = [](Console& c) {
    c.setColour(14, 0);
    c.printText("Processing: ");
    c.setColour(15, 0);
    c.printText("SYSOP.LOG");
    c.printText("  ");
    c.setColour(1, 0);
    c.printText("\x1d");
    c.printText("-");
    c.setColour(2, 0);
    c.printText("\x1d");
    c.printText("|");
    c.setColour(10, 0);
    c.printText("\x1d");
    c.printText("... Processing Completed ...");
    c.endLine();
  };
  // The bell goes straight into the pending output while text waits in the line's cells, so it
  // comes out ahead of the first colour sequence. Byte 27 is stored as a character and shown as a
  // glyph, which leaves "[2J" as ordinary text. The line stays open, and finish has to add the
  // reset and the newline.
  const auto failure = [](Console& c) {
    c.setColour(12, 0);
    c.printText("\x07");
    c.printText("Critical Error: ");
    c.setColour(30, 1);
    c.printText("\xc9\xcd\x1b[2J");
  };
  // Codes 11, 12 and 13 each end the line. Code 28 moves the cursor without writing a cell, and 30
  // and 31 do nothing here, so the last line is just "w" with no trailing blanks.
  const auto breaks = [](Console& c) {
    c.printText("ab");
    c.printText("\tc");
    c.printText(std::string(100, 'b'));
    c.printText("x\x0by\x0cz\rw\x1c\x1e\x1f");
    c.endLine();
  };
  const struct {
    const char* name;
    void (*run)(Console&);
    bool colour, utf8;
    std::string bytes;
  } cases[] = {
      // Marks within one refresh never reach the terminal.
      {"a log's line as the screen shows it", progress, true, true,
       "\x1b[0;93;40mProcessing: \x1b[0;97;40mSYSOP.LOG "
       "\x1b[0;92;40m... Processing Completed ...\x1b[0m\n"},
      {"a log's line without colour", progress, false, true,
       "Processing: SYSOP.LOG ... Processing Completed ...\n"},
      // No byte of a text reaches the terminal as a control of its own.
      {"bell, glyphs, blinking, and a line left open", failure, true, true,
       "\a\x1b[0;91;40mCritical Error: \x1b[0;5;93;44m╔═←[2J\x1b[0m\n"},
      {"ASCII stand-ins", failure, false, false,
       "\aCritical Error: +=" + std::string(1, cp437ToAscii(27)) + "[2J\n"},
      {"breaks, tabs and line ends as in the redirected stream", breaks, false, true,
       "ab      c\n" + std::string(100, 'b') + "\nx\ny\nz\nw\n"},
  };
  for (const auto& c : cases) {
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    host.screenOutput.utf8 = c.utf8;
    host.screenOutput.traits = {.rows = 20, .columns = 60, .colour = c.colour};
    {
      Console console(host);
      ASSERT_TRUE(console.lineMode());
      c.run(console);
      // The destructor calls finish again; the finished flag keeps it from sending the closing
      // newline twice.
      console.finish();
    }
    EXPECT_EQ(host.screenOutput.output, c.bytes) << c.name;
  }
}

TEST(LineModeConsoleTest, EachLineReachesTheTerminalAtItsEnd) {
  MemoryPlatform host;
  host.screenOutput.terminal = true;
  host.screenOutput.traits.cursorAddressing = false;
  Console console(host);
  console.printText("first");
  console.endLine();
  EXPECT_EQ(host.screenOutput.output, "\x1b[0;37;40mfirst\x1b[0m\n");
  console.printText("open");
  // Nothing of the open line was sent yet: nothing to take back.
  EXPECT_EQ(console.terminalResetBytes(), "");
  // Now the held line is sent, followed by the colour reset and the newline that puts the shell's
  // prompt on a line of its own.
  console.finish();
  EXPECT_EQ(host.screenOutput.output, "\x1b[0;37;40mfirst\x1b[0m\n\x1b[0;37;40mopen\x1b[0m\n");
}

// However many marks a log shows, its line stays one line; the mark reaches
// the terminal a few times a second, each time a backspace and the mark,
// and a terminal that may not honour a backspace is sent no mark at all.
TEST(LineModeConsoleTest, ProgressMarksSpinInPlaceAFewTimesASecond) {
  // At 2 ms a mark the run covers 6 seconds. A mark is two items and the clock is read once in 64,
  // so about every 32 marks, or 64 ms; an update then follows when 250 ms have passed since the
  // last one.
  constexpr int kMarks = 3000;
  constexpr std::uint64_t kMillisecondsPerMark = 2;
  const struct {
    const char* name;
    TerminalTraits traits;
    bool marksShown;
  } cases[] = {
      {"60x20", {.rows = 20, .columns = 60, .colour = false}, true},
      {"TERM dumb", {.rows = 25, .columns = 80, .cursorAddressing = false, .colour = false}, false},
      // The mark's cell ends a row of the pane: a backspace from there is
      // not the same on every terminal.
      {"mark at the pane's edge", {.rows = 20, .columns = 23, .colour = false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform host;
    host.screenOutput.terminal = true;
    host.screenOutput.traits = c.traits;
    Console console(host);
    ASSERT_TRUE(console.lineMode());
    // These 23 characters fill one row of the 23-column pane exactly, so the cell the marks use is
    // the last of that row.
    console.printText("Processing: SYSOP.LOG  ");
    const char kMarkCycle[] = "-|/|\\";
    for (int m = 0; m < kMarks; ++m) {
      host.clock += kMillisecondsPerMark;
      // The colour changes with each mark, yet the traits switch colour off, so no colour sequence
      // may turn up in the output.
      console.setColour(m % 15 + 1, 0);
      console.printText("\x1d");
      console.printText(std::string(1, kMarkCycle[m % 5]));
    }
    console.printText("\x1d");
    console.printText("... Processing Completed ...");
    console.endLine();
    // The line is already closed, so finish has nothing left to reset and must not add a second
    // newline.
    console.finish();
    const std::string& out = host.screenOutput.output;
    if (!c.marksShown) {
      // The mark's cell is held back at each update and goes out once, at the line's end, when it
      // already holds the first closing dot. Hence there is no backspace at all.
      EXPECT_EQ(out, "Processing: SYSOP.LOG ... Processing Completed ...\n");
      continue;
    }
    // One mark, then any number of replacements of one backspace and one mark, and a last
    // backspace before the dots. The whole output has to match, so a second line or a stray byte
    // fails.
    const std::regex spinning(
        "Processing: SYSOP\\.LOG [-|/\\\\](\x08[-|/\\\\])*\x08\\.\\.\\. Processing Completed "
        "\\.\\.\\.\n");
    EXPECT_TRUE(std::regex_match(out, spinning)) << out;
    const auto refreshes = std::count(out.begin(), out.end(), '\b');
    EXPECT_GE(refreshes, 5);
    // Updates are at least 250 ms apart and each sends at most one backspace; the extra one allows
    // for the backspace at the line's end.
    EXPECT_LE(static_cast<std::uint64_t>(refreshes), host.clock / 250 + 1);
  }
}

}  // namespace
}  // namespace kestramo
