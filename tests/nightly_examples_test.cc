// The nightly examples as shipped in examples/nightly, the cron line and
// the systemd service's steps, run as written over a board, with only the
// board's and the web server's directories and the programs' place put in:
// a good night records the history, names it at the end of KESTRAMO.OUT and
// publishes the page, the CSV and the JSON; a night whose history is held
// locked past the wait fails with its one line and exit status 1, and so
// does its publishing step on its own, both leaving yesterday's files byte
// for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "history_rows.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

std::string exampleText(const std::string& name) {
  std::ifstream in(std::string(KESTRAMO_SOURCE_DIR) + "/examples/nightly/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A night: shell commands run one after another in the board's directory
// until one fails, as cron runs its line's && chain and systemd its
// ExecStart= and ExecStartPost= lines.
struct Night {
  std::vector<std::string> steps;
  std::string publishing;  // the step that writes the page, on its own
};

Night cronNight(const std::string& board, const std::string& www) {
  std::istringstream lines(exampleText("kestramo.cron"));
  Night night;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    // After the five fields of the schedule.
    std::size_t at = 0;
    for (int field = 0; field < 5; ++field) at = line.find(' ', at) + 1;
    line = replaced(replaced(line.substr(at), "/srv/bbs", board), "/var/www/bbs", www);
    night.steps.push_back(line);
    std::size_t start = 0;
    for (std::size_t end = 0; end != std::string::npos; start = end + 4) {
      end = line.find(" && ", start);
      const std::string command = line.substr(start, end - start);
      if (command.find("--html") != std::string::npos) night.publishing = command;
    }
  }
  return night;
}

Night systemdNight(const std::string& programs, const std::string& www) {
  std::istringstream lines(exampleText("kestramo.service"));
  Night night;
  for (std::string line; std::getline(lines, line);) {
    for (const char* key : {"ExecStart=", "ExecStartPost="}) {
      if (!line.starts_with(key)) continue;
      const std::string command =
          replaced(replaced(line.substr(std::string(key).size()), "/usr/bin/", programs + "/"),
                   "/var/www/bbs", www);
      night.steps.push_back(command);
      if (command.find("--html") != std::string::npos) night.publishing = command;
    }
  }
  return night;
}

// The status of the first step that failed, or 0; its standard error.
BinaryRun runSteps(const std::string& board, const std::vector<std::string>& steps) {
  const std::string programs = fs::path(KESTRAMO_BINARY).parent_path().string();
  const char* path = std::getenv("PATH");
  BinaryOptions options;
  options.environment = {"PATH=" + programs + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  BinaryRun night;
  for (const std::string& step : steps) {
    night = runProgram("/bin/sh", board, {"-c", step}, options);
    if (night.status != 0) break;
  }
  return night;
}

std::string logOf(int launches) {
  std::string log;
  for (int n = 0; n < launches; ++n)
    log += "   Opened door D" + std::to_string(n % 3 + 1) + ".BAT at " +
           std::to_string(8 + n % 12) + ":20\r\n";
  return log;
}

TEST(NightlyExamples, ALockedHistoryFailsTheNightAndLeavesYesterdaysFiles) {
  const std::string today = todayText();
  const std::string programs = fs::path(KESTRAMO_BINARY).parent_path().string();
  for (const bool cron : {true, false}) {
    SCOPED_TRACE(cron ? "kestramo.cron" : "kestramo.service");
    ScratchDirectory board;
    board.write(
        "KESTRAMO.DAT",
        boardConfiguration("LOGS", "BULLETIN\\DOORS.ANS", "BULLETIN\\TIMES.ANS") + doorRecords(3));
    board.write("LOGS/SYSOP.LOG", logOf(12));
    const std::string www = board.path() + "/www";
    fs::create_directories(www);
    fs::create_directories(board.path() + "/BULLETIN");
    const Night night = cron ? cronNight(board.path(), www) : systemdNight(programs, www);
    ASSERT_FALSE(night.steps.empty());
    ASSERT_NE(night.publishing, "");
    const std::vector<std::string> published = {"www/history.html", "www/history.csv",
                                                "www/history.json", "BULLETIN/MONTH.ANS"};

    BinaryRun run = runSteps(board.path(), night.steps);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string out = board.read("KESTRAMO.OUT");
    const std::string end =
        "Creating Door Usage Bulletin: BULLETIN\\DOORS.ANS\r\n"
        "History: 1 day recorded, " +
        today + "\r\n";
    EXPECT_TRUE(out.ends_with(end)) << out;
    std::vector<std::string> yesterday;
    for (const std::string& file : published) {
      ASSERT_TRUE(board.exists(file)) << file;
      yesterday.push_back(board.read(file));
    }
    const std::vector<std::string> wwwFiles = board.list("www");

    // Tonight's log would change every file; the history stays locked for
    // longer than either program waits.
    board.write("LOGS/SYSOP.LOG", logOf(30));
    {
      Database holder(board.path() + "/history.db");
      ASSERT_EQ(holder.rows("BEGIN EXCLUSIVE"), std::vector<std::string>{});
      for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "the whole night" : "the publishing step alone");
        run = runSteps(board.path(), whole ? night.steps : std::vector{night.publishing});
        EXPECT_EQ(run.status, 1);
        const std::string who = whole ? "kestramo: recording the history: history.db ("
                                      : "kestramo-history: history.db: ";
        EXPECT_TRUE(run.errors.starts_with(who)) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        for (std::size_t k = 0; k < published.size(); ++k) {
          EXPECT_EQ(board.read(published[k]), yesterday[k]) << published[k];
        }
        EXPECT_EQ(board.list("www"), wwwFiles);
      }
      holder.rows("ROLLBACK");
    }
    // Released, the same night replaces them.
    run = runSteps(board.path(), night.steps);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(board.read("www/history.html"), yesterday[0]);
    EXPECT_NE(board.read("www/history.csv"), yesterday[1]);
  }
  if (todayText() != today) GTEST_SKIP() << "the date changed during the test";
}

}  // namespace
}  // namespace kestramo::test_support
