// The sample board on terminals of other sizes and kinds, in tmux panes: a
// large terminal shows exactly the 80x25 screen in its top-left corner with
// the earlier output in the scrollback; a small or dumb one gets the text as
// lines; NO_COLOR leaves every colour out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "test_support.h"
#include "text/cp437.h"
#include "tmux_session.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

const std::string kEarlier = "earlier output ";
const std::string kBottom = "bottom row text";

struct PaneRun {
  std::vector<std::string> rows, coloured, history, lines, colouredLines;
  std::string cursorRow;
};

class TerminalSizes : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
    fs::copy(fs::path(KESTRAMO_SOURCE_DIR) / "examples" / "board", board_.path(),
             fs::copy_options::recursive);
  }

  // The sample board's run after a screenful of earlier output whose last
  // text sits on the bottom row (followed by a line end when asked).
  PaneRun run(int columns, int rows, const std::string& environment, bool lineEndFirst = false) {
    return runOn(board_.path(), columns, rows, environment, lineEndFirst);
  }

  PaneRun runOn(const std::string& board, int columns, int rows, const std::string& environment,
                bool lineEndFirst, const std::string& arguments = "6") {
    TmuxSession session(columns, rows);
    const std::string command =
        "i=1; while [ $i -le 60 ]; do echo '" + kEarlier + "'$i; i=$((i+1)); done; printf '" +
        kBottom + (lineEndFirst ? "\\n" : "") + "'; cd " + shellQuote(board) + " && env " +
        environment + " LC_ALL=C.UTF-8 " + shellQuote(KESTRAMO_BINARY) + " " + arguments;
    EXPECT_TRUE(session.run(command));
    EXPECT_EQ(session.exitStatus(), 0);
    return {session.rows(),        session.rows(true),        session.history(),
            session.joinedLines(), session.joinedLines(true), session.query("#{cursor_y}")};
  }

  ScratchDirectory board_;
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool anyHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The lines after the earlier output.
std::vector<std::string> linesAfterBottom(const std::vector<std::string>& lines) {
  const auto bottom = std::find(lines.begin(), lines.end(), kBottom);
  if (bottom == lines.end()) return {};
  return std::vector<std::string>(bottom + 1, lines.end());
}

TEST_F(TerminalSizes, ALargerTerminalShowsTheScreenInItsCorner) {
  const PaneRun model = run(80, 25, "");
  ASSERT_TRUE(anyHas(model.rows, "Creating Door Usage Bulletin: "));
  for (const auto& [columns, rows] : {std::pair{80, 25}, {120, 40}, {100, 30}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    const PaneRun pane = columns == 80 ? model : run(columns, rows, "");
    for (int row = 0; row < rows; ++row) {
      const std::size_t r = static_cast<std::size_t>(row);
      if (row < 24) {
        EXPECT_EQ(pane.rows[r], model.rows[r]) << "row " << row + 1;
        EXPECT_EQ(pane.coloured[r], model.coloured[r]) << "row " << row + 1;
      } else {
        // Row 25 and everything below it: nothing stale, nothing drawn.
        EXPECT_EQ(pane.rows[r], "") << "row " << row + 1;
      }
    }
    EXPECT_EQ(pane.cursorRow, model.cursorRow);
    // The screen that was there before the run is in the scrollback.
    EXPECT_TRUE(contains(pane.history, kBottom));
    EXPECT_TRUE(contains(pane.history, kEarlier + "60"));
    EXPECT_TRUE(contains(pane.history, kEarlier + "1"));
  }
}

// The run's lines as the 80x25 screen holds them, the earlier ones in the
// scrollback: what a terminal of any size should show of the run.
std::vector<std::string> modelLines(const PaneRun& screen) {
  std::vector<std::string> lines = linesAfterBottom(screen.lines);
  const auto text = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return !line.empty(); });
  lines.erase(lines.begin(), text);
  return lines;
}

// The sample board, and one of some 50 MB whose logs print thousands of
// progress marks each: whatever the redirected stream's column counter does
// with them, each log stays on one line.
TEST_F(TerminalSizes, ASmallOrDumbTerminalGetsTheScreensLines) {
  ScratchDirectory large;
  fs::create_directories(fs::path(large.path()) / "LOGS");
  fs::copy(fs::path(board_.path()) / "KESTRAMO.DAT", fs::path(large.path()) / "KESTRAMO.DAT");
  fs::create_directories(fs::path(large.path()) / "BULLETIN");
  std::size_t largeBytes = 0;
  for (const std::string& name : board_.list("LOGS")) {
    const std::string day = board_.read("LOGS/" + name);
    std::string log;
    while (log.size() < 8'500'000) log += day;
    large.write("LOGS/" + name, log);
    largeBytes += log.size();
  }
  ASSERT_GE(largeBytes, 50'000'000u);

  for (const std::string& board : {board_.path(), large.path()}) {
    SCOPED_TRACE(board == large.path() ? "50 MB board" : "sample board");
    const std::vector<std::string> expected = modelLines(runOn(board, 80, 25, "", true));
    const auto logLines = std::count_if(expected.begin(), expected.end(), [](const std::string& l) {
      return l.rfind("Processing: LOGS\\SYSOP", 0) == 0 &&
             l.ends_with(".LOG ... Processing Completed ...");
    });
    ASSERT_EQ(logLines, 6);
    ASSERT_TRUE(anyHas(expected, "Creating Door Usage Bulletin: "));
    const struct {
      int columns, rows;
      std::string environment;
    } cases[] = {{60, 20, ""}, {80, 25, "TERM=dumb"}, {120, 40, "-u TERM"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " + c.environment);
      const PaneRun pane = runOn(board, c.columns, c.rows, c.environment, true);
      // The text in order, wrapped by the terminal where it is too long,
      // nothing drawn over the earlier output.
      EXPECT_EQ(linesAfterBottom(pane.lines), expected);
      EXPECT_TRUE(contains(pane.lines, kEarlier + "60"));
      const std::vector<std::string> coloured = linesAfterBottom(pane.colouredLines);
      EXPECT_TRUE(anyHas(coloured, "\x1b[92m... Processing Completed"));
    }
  }
}

// An import draws on the console the nightly run draws on: a line a log
// with its mark turning in place, then the tally, as the same lines on a
// small or dumb terminal.
TEST_F(TerminalSizes, AnImportShowsALineALogOnEveryTerminal) {
  if (!KESTRAMO_IMPORT) GTEST_SKIP() << "this build has no --import";
  const std::vector<std::string> expected =
      modelLines(runOn(board_.path(), 80, 25, "", true, "--history h0.db --import LOGS"));
  const auto logLines = std::count_if(expected.begin(), expected.end(), [](const std::string& l) {
    return std::regex_match(l, std::regex("Importing: LOGS/SYSOP[0-9]*\\.LOG .*\\.\\.\\. "
                                          "Imported 03-[0-9][0-9]-1996"));
  });
  EXPECT_EQ(logLines, 6);
  ASSERT_TRUE(contains(expected, "Days imported: 6, replaced: 0, kept: 0, refused: 0"));
  const struct {
    int columns, rows;
    std::string environment;
  } cases[] = {{60, 20, ""}, {80, 25, "TERM=dumb"}};
  int store = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " + c.environment);
    const PaneRun pane = runOn(board_.path(), c.columns, c.rows, c.environment, true,
                               "--history h" + std::to_string(++store) + ".db --import LOGS");
    EXPECT_EQ(linesAfterBottom(pane.lines), expected);
  }
}

TEST_F(TerminalSizes, NoColourLeavesEveryColourOut) {
  const PaneRun screen = run(80, 25, "NO_COLOR=1");
  ASSERT_TRUE(anyHas(screen.rows, "Creating Door Usage Bulletin: "));
  for (const std::string& row : screen.coloured)
    EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;

  const PaneRun lines = run(60, 20, "NO_COLOR=1", true);
  const std::vector<std::string> coloured = linesAfterBottom(lines.colouredLines);
  ASSERT_FALSE(coloured.empty());
  for (const std::string& line : coloured) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;

  // An empty NO_COLOR asks for nothing.
  const PaneRun empty = run(80, 25, "NO_COLOR=");
  EXPECT_TRUE(anyHas(empty.coloured, "\x1b[92m"));
}

// The whole run in memory: what a small terminal receives is the redirected
// transcript turned into lines, byte for byte, plus colours as SGR and
// nothing else that a terminal would take as a command; only a log's
// progress marks, which in memory come quicker than a refresh, leave the
// log's line as the screen shows it, on one line.
TEST(LineModeRun, IsTheRedirectedTranscriptAsLines) {
  std::string log;
  for (int line = 0; line < 400; ++line) {
    log += "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 0" +
           std::to_string(line % 10) + ":05 pm\r\n";
  }
  const auto board = [&](MemoryPlatform& platform) {
    platform.files.setWorkingDirectory("/board");
    platform.files.addFile("/board/KESTRAMO.DAT", exampleConfiguration());
    platform.files.addFile("/BOARD/LOGS/SYSOP.LOG", log);
    platform.files.addDirectory("/BOARD/DISPLAY");
  };
  MemoryPlatform redirected;
  board(redirected);
  ASSERT_EQ(runInMemory(redirected), 0);
  const std::string& transcript = redirected.screenOutput.output;
  ASSERT_NE(transcript.find("\x1d\r\n"), std::string::npos) << "marks wrap";

  for (const bool utf8 : {true, false}) {
    for (const bool colour : {true, false}) {
      SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "ASCII") + (colour ? ", colours" : ", NO_COLOR"));
      const std::regex marks("  [\x1d|/\\\\-]*(\r\n[\x1d|/\\\\-]*)*\\.\\.\\. Processing Completed");
      const std::string oneLine =
          std::regex_replace(transcript, marks, " ... Processing Completed");
      ASSERT_NE(oneLine, transcript);
      std::string expected;
      for (std::size_t i = 0; i < oneLine.size(); ++i) {
        const auto byte = static_cast<unsigned char>(oneLine[i]);
        if (byte == '\r' && i + 1 < oneLine.size() && oneLine[i + 1] == '\n') {
          expected += '\n';
          ++i;
        } else if (byte == 7) {
          expected += '\a';
        } else if (utf8) {
          expected += cp437ToUtf8(byte);
        } else {
          expected += cp437ToAscii(byte);
        }
      }
      MemoryPlatform terminal;
      board(terminal);
      terminal.screenOutput.terminal = true;
      terminal.screenOutput.utf8 = utf8;
      terminal.screenOutput.traits = {.rows = 20, .columns = 60, .colour = colour};
      ASSERT_EQ(runInMemory(terminal), 0);
      const std::string& output = terminal.screenOutput.output;
      const std::regex sgr("\x1b\\[[0-9;]*m");
      EXPECT_EQ(std::regex_replace(output, sgr, ""), expected);
      if (colour) {
        EXPECT_NE(output.find("\x1b[0;92;40m... Processing Completed ..."), std::string::npos);
      } else {
        EXPECT_EQ(output.find('\x1b'), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
