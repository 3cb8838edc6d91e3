// What a real terminal shows: the console's output played into an 80x25
// tmux pane, and (once it is built) the program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/console.h"
#include "platform/memory/memory_platform.h"
#include "test_support.h"
#include "text/cp437.h"
#include "tmux_session.h"

namespace kestramo {
namespace {

namespace fs = std::filesystem;

using test_support::ScratchDirectory;

// Row 25 gets a text of its own first: the run moves it into the scrollback
// with the rest of the earlier screen and never draws there itself.
const std::string kRow25 = "row 25 belongs to the shell";
// The doubled backslash leaves the escape for the shell's printf to turn into a cursor move to row
// 25, column 1. No line end follows, so the text stays on the bottom row until the run scrolls it.
std::string fillRow25() { return "printf '\\033[25;1H" + kRow25 + "'; "; }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(TmuxSessionTest, ShowsTextAndColours) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  TmuxSession session;
  // A status other than zero shows that exitStatus reports the command's own result.
  ASSERT_TRUE(session.run("printf 'plain \\033[31mRED\\033[0m end\\n'; exit 3"));
  EXPECT_EQ(session.exitStatus(), 3);
  const auto rows = session.rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "plain RED end");
  EXPECT_NE(session.rows(true)[0].find("\x1b[31mRED"), std::string::npos);
}

// Plays one output stream twice: the console keeps its own cells as it writes, and the pane
// interprets the captured bytes. The two must then agree cell for cell.
TEST(TerminalTest, PaneShowsTheConsoleModel) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  MemoryPlatform host;
  host.screenOutput.terminal = true;
  host.screenOutput.utf8 = true;
  Console console(host);
  console.clearScreen();
  console.setColour(15, 0);
  console.printText("KESTRAMO");
  console.endLine();
  for (int line = 1; line <= 30; ++line) {
    console.setColour(line % 15 + 1, 0);
    console.printText("line ");
    console.printText(std::to_string(line));
    console.tabTo(30);
    console.printText("tabbed");
    console.endLine();
  }
  console.setColour(14, 1);
  console.printText("\xc9" + std::string(20, '\xcd') + "\xbb\x01\xfe\xc4\xb0\xdb");
  console.endLine();
  console.setColour(15, 0);
  test_support::showProgressLine(console, "C:\\BBS\\LOGS\\SYSOP.LOG", 1000);
  console.setColour(12, 0);
  console.printText("\x07");
  console.printText("Critical Error: ");
  console.setColour(28, 0);
  console.printText("Blinking");
  console.endLine();
  console.setColour(7, 0);
  // Eighty characters fill the row to its last column, where a terminal puts off its wrap. The
  // pane and the model must still agree on the row where "last" lands.
  console.printText(std::string(80, '='));
  console.endLine();
  console.printText("last");
  console.finish();

  ScratchDirectory scratch;
  const fs::path bytes = fs::path(scratch.path()) / "console.out";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // pane's cat reads it.
  std::ofstream(bytes, std::ios::binary) << host.screenOutput.output;

  TmuxSession session;
  ASSERT_TRUE(session.run(fillRow25() + "cat " + shellQuote(bytes.string())));
  const auto rows = session.rows();
  // The console counts rows and columns from 1 and the pane's list from 0, hence row - 1. Trailing
  // blanks are dropped from the model because the pane's rows are compared without them.
  for (int row = 1; row <= kTextRows; ++row) {
    std::string expected;
    for (int column = 1; column <= kScreenColumns; ++column) {
      expected += cp437ToUtf8(console.cell(row, column).character);
    }
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(rows[row - 1], expected) << "row " << row;
  }
  EXPECT_EQ(rows[24], "");
  EXPECT_TRUE(contains(session.history(), kRow25));

  // Colours, by tmux's account: one sequence per attribute.
  const auto coloured = session.rows(true);
  // Gives the first row holding the text, or an empty string when none does, so a missing row
  // fails the expectations below instead of stopping the test.
  auto rowWith = [&](const std::string& text) {
    for (const std::string& row : coloured) {
      if (row.find(text) != std::string::npos) return row;
    }
    return std::string();
  };
  const std::string blinking = rowWith("Blinking");
  // Only what precedes the word counts, since a sequence after it could not have coloured it.
  // Attribute 28 is 16 for blinking plus 12, bright red, which tmux reports as 5 and 91.
  const std::string before = blinking.substr(0, blinking.find("Blinking"));
  EXPECT_NE(before.find("\x1b[5m"), std::string::npos) << blinking;
  EXPECT_NE(before.find("\x1b[91m"), std::string::npos) << blinking;
  const std::string box = rowWith("╔");
  // Attribute 14 on 1 is bright yellow on blue, 93 and 44 in the terminal's own numbering.
  EXPECT_NE(box.find("\x1b[93m"), std::string::npos) << box;
  EXPECT_NE(box.find("\x1b[44m"), std::string::npos) << box;
}

// The scratch directory is empty, so the program has to stop with status 1 and its message in
// bright red.
TEST(TerminalTest, ProgramWithoutConfigurationInAPane) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  if (!fs::exists(KESTRAMO_BINARY)) GTEST_SKIP() << "the program is not built";
  ScratchDirectory board;
  TmuxSession session;
  ASSERT_TRUE(session.run(fillRow25() + "cd " + shellQuote(board.path()) + " && LC_ALL=C.UTF-8 " +
                          shellQuote(KESTRAMO_BINARY)));
  EXPECT_EQ(session.exitStatus(), 1);
  const auto rows = session.rows();
  const auto coloured = session.rows(true);
  bool found = false;
  for (int row = 0; row < kTextRows; ++row) {
    // The whole row must match, wherever on the screen the message lands, so text left over beside
    // it would fail the test.
    if (rows[row] != "Critical Error: KESTRAMO.DAT Not Found...Aborting") continue;
    found = true;
    EXPECT_NE(coloured[row].find("\x1b[91m"), std::string::npos) << coloured[row];
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(rows[24], "");
  EXPECT_TRUE(contains(session.history(), kRow25));
}

}  // namespace
}  // namespace kestramo
