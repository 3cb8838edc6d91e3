// The sample board run on a real 80x25 terminal, as a sysop starts it by
// hand: what the screen shows at the end, in which colours, the bell of a
// failed run, and a shell prompt that lands below the output.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "tmux_session.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

const std::string kPrompt = "PROMPT>";

std::string runCommand(const std::string& directory, const std::string& arguments) {
  return "cd " + shellQuote(directory) + " && LC_ALL=C.UTF-8 " + shellQuote(KESTRAMO_BINARY) + " " +
         arguments + "; printf '" + kPrompt + "'";
}

TEST(SampleBoardTerminal, ScreenAfterTheRunAndThePromptBelowIt) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  ScratchDirectory board;
  fs::copy(fs::path(KESTRAMO_SOURCE_DIR) / "examples" / "board", board.path(),
           fs::copy_options::recursive);
  TmuxSession session;
  ASSERT_TRUE(session.run(runCommand(board.path(), "6")));
  const auto rows = session.rows();
  const auto coloured = session.rows(true);

  const int doors = lastRowWith(rows, "Creating Door Usage Bulletin: BULLETIN\\DOORS.ANS");
  ASSERT_GE(doors, 1);
  EXPECT_EQ(rows[static_cast<std::size_t>(doors) - 1],
            "Creating Time Usage Bulletin: BULLETIN\\TIMES.ANS");
  // Light cyan from the first bulletin line on (the pane repeats no colour).
  EXPECT_NE(coloured[static_cast<std::size_t>(doors) - 1].find("\x1b[96m"), std::string::npos);
  EXPECT_EQ(coloured[static_cast<std::size_t>(doors)].find("\x1b["), std::string::npos);
  // Light green completion, the missing day in light red.
  const int missing = lastRowWith(rows, "LOGS\\SYSOP4.LOG Not Found... Resuming");
  ASSERT_GE(missing, 0);
  EXPECT_NE(coloured[static_cast<std::size_t>(missing)].find("\x1b[91m"), std::string::npos);
  const int completed = lastRowWith(rows, "... Processing Completed ...");
  ASSERT_GE(completed, 0);
  EXPECT_NE(coloured[static_cast<std::size_t>(completed)].find("\x1b[92m"), std::string::npos);
  // The prompt comes on the row after the last text, in the shell's colours.
  ASSERT_LT(doors + 1, static_cast<int>(rows.size()));
  EXPECT_EQ(rows[static_cast<std::size_t>(doors) + 1], kPrompt);
  EXPECT_EQ(coloured[static_cast<std::size_t>(doors) + 1].find("\x1b[9"), std::string::npos)
      << coloured[static_cast<std::size_t>(doors) + 1];
  EXPECT_EQ(session.query("#{window_bell_flag}"), "0");
  EXPECT_TRUE(board.exists("BULLETIN/TIMES.ANS"));
  EXPECT_TRUE(board.exists("BULLETIN/DOORS.ANS"));
}

TEST(SampleBoardTerminal, CriticalErrorRingsTheBell) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  ScratchDirectory board;
  TmuxSession session;
  ASSERT_TRUE(session.run(runCommand(board.path(), "")));
  const auto rows = session.rows();
  const int message = lastRowWith(rows, "Critical Error: KESTRAMO.DAT Not Found...Aborting");
  ASSERT_GE(message, 0);
  // The diagnostic line comes below the console's text, where the prompt
  // would have come, and the prompt follows it.
  const int prompt = lastRowWith(rows, kPrompt);
  ASSERT_GT(prompt, message + 1);
  std::string diagnostic;
  for (int row = message + 1; row < prompt; ++row)
    diagnostic += rows[static_cast<std::size_t>(row)];
  const auto withoutBlanks = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  EXPECT_EQ(withoutBlanks(diagnostic),
            withoutBlanks("kestramo: reading the configuration: KESTRAMO.DAT (" + board.path() +
                          "/KESTRAMO.DAT): No such file or directory (Critical Error 53)"));
  EXPECT_EQ(session.query("#{window_bell_flag}"), "1");
}

}  // namespace
}  // namespace kestramo::test_support
