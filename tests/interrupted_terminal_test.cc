// Ctrl-C, and Ctrl-\ (SIGQUIT), on a real 80x25 terminal while a run is
// writing its bulletins:
// the terminal is left as after a finished run, the scroll region reset and
// the colours back to the shell's, and the prompt below the output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support.h"
#include "tmux_session.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

// On the full 80x25 screen and in the line mode of a smaller terminal.
TEST(InterruptedTerminal, CtrlCLeavesTheTerminalReadyForTheShell) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  const struct {
    int columns;
    int rows;
    // tmux's scroll region (rows from 0) while the run is paused.
    const char* runningRegion;
  } panes[] = {
      {80, 25, "0,23"},  // the text area, rows 1 to 24
      {60, 20, "0,19"},  // line mode: the terminal's own
  };
  const struct {
    const char* keys;    // as tmux send-keys takes them from a shell
    const char* prompt;  // the shell's status: 128 and the signal's number
  } interruptions[] = {{"C-c", "PROMPT 130>"}, {"'C-\\'", "PROMPT 131>"}};
  for (const auto& key : interruptions) {
    for (const auto& pane : panes) {
      SCOPED_TRACE(std::string(key.keys) + " on " + std::to_string(pane.columns) + "x" +
                   std::to_string(pane.rows));
      ScratchDirectory board;
      fs::copy(fs::path(KESTRAMO_SOURCE_DIR) / "examples" / "board", board.path(),
               fs::copy_options::recursive);
      const std::string note = board.path() + "/paused";
      TmuxSession session(pane.columns, pane.rows);
      // The pausing build stops with the door bulletin written but not renamed.
      session.start("cd " + shellQuote(board.path()) +
                    " && LC_ALL=C.UTF-8 KESTRAMO_PAUSE='before-rename 2' KESTRAMO_PAUSE_NOTE=" +
                    shellQuote(note) + " " + shellQuote(KESTRAMO_PAUSING_BINARY) +
                    " 6; printf 'PROMPT %d>' $?");
      for (int i = 0; i < 6000 && !fs::exists(note); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(fs::exists(note));
      EXPECT_EQ(session.query("#{scroll_region_upper},#{scroll_region_lower}"), pane.runningRegion);
      session.sendKeys(key.keys);
      ASSERT_TRUE(session.waitForEnd());

      EXPECT_EQ(session.query("#{scroll_region_upper},#{scroll_region_lower}"),
                "0," + std::to_string(pane.rows - 1));
      const auto rows = session.rows();
      const auto coloured = session.rows(true);
      const int doors = lastRowWith(rows, "Creating Door Usage Bulletin: BULLETIN\\DOORS.ANS");
      ASSERT_GE(doors, 1);
      ASSERT_LT(doors + 1, static_cast<int>(rows.size()));
      // The echoed ^C does not stay in front of the prompt. For SIGQUIT the
      // shell first reports it on a row of its own ("Quit"), and under
      // qemu-user the emulator reports it on one before that.
      std::size_t prompt = static_cast<std::size_t>(doors) + 1;
      const auto reportsTheQuit = [](const std::string& row) {
        return row.starts_with("Quit") || row.starts_with("qemu: uncaught target signal ");
      };
      while (std::string(key.prompt) != "PROMPT 130>" && prompt < rows.size() &&
             reportsTheQuit(rows[prompt])) {
        ++prompt;
      }
      ASSERT_LT(prompt, rows.size());
      EXPECT_EQ(rows[prompt], key.prompt);
      // In the shell's own colours: at most a return to the default ones.
      std::string plain = coloured[prompt];
      for (const std::string sgr : {"\x1b[39m", "\x1b[49m", "\x1b[0m"}) {
        for (std::size_t at; (at = plain.find(sgr)) != std::string::npos;) {
          plain.erase(at, sgr.size());
        }
      }
      EXPECT_EQ(plain, key.prompt) << coloured[prompt];
      EXPECT_EQ(session.query("#{cursor_y},#{cursor_x}"),
                std::to_string(prompt) + "," + std::to_string(rows[prompt].size()));
      for (const std::string& name : board.list("BULLETIN")) {
        EXPECT_NE(name.front(), '.') << "left behind: " << name;
      }
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
