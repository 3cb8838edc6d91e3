// One board to a store: a run of another board is refused with the store
// left as it was, a board that moved keeps its history once the sysop says
// so, and a store of the last version (a real file it wrote) is taken over
// with every row kept. In process, with the boards in memory and the store
// a real file, so that they run on every host the history is built for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_command.h"
#include "history/history_recorder.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "platform/memory/memory_platform.h"
#include "run/run_statistics.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

struct Night {
  int status = -1;
  std::string diagnostics;
  bool bulletinsWritten = false;
};

// One nightly run of the board in directory (its log directory LOGS inside
// it), titled title, with lines lines of door D1 in its one day log.
Night runBoard(const std::string& directory, const std::string& title, int lines,
               const std::string& database, bool moved = false, CalendarDate date = {1996, 3, 14},
               const std::string& logDirectory = "LOGS") {
  MemoryPlatform platform;
  platform.date = date;
  platform.arguments = "0";
  platform.files.setWorkingDirectory(directory);
  std::string configuration = boardConfiguration(logDirectory) + "D1,Door One\r\n";
  configuration.replace(0, configuration.find("\r\n"), title);
  platform.files.addFile(directory + "/KESTRAMO.DAT", configuration);
  std::string log;
  for (int i = 0; i < lines; ++i)
    log += "   Opened door D1.BAT at " + std::to_string(i % 24) + ":00\r\n";
  platform.files.addFile(directory + "/LOGS/SYSOP.LOG", log);
  HistoryRecorder recorder(database, kHistoryWaitMilliseconds, moved);
  RunOptions options;
  options.history = &recorder;
  Night night;
  night.status = runStatistics(platform, options);
  night.diagnostics = platform.diagnostics;
  night.bulletinsWritten =
      platform.files.exists(directory + "/D.ANS") && platform.files.exists(directory + "/T.ANS");
  return night;
}

std::string refusal(const std::string& database, const std::string& theirs,
                    const std::string& ours) {
  return "kestramo: recording the history: " + database + " (" + database +
         "): the store keeps the history of " + theirs + ", not of this board, " + ours +
         ": give each board a store of its own, or, if this board has moved here, run once with "
         "--board-moved\n";
}

// Board B's 3-line day must not replace board A's 300-line day of the same
// date, though both boards have the same title: a board is its log
// directory. The refused run still writes its bulletins.
TEST(HistoryBoards, AnotherBoardsRunIsRefusedAndTheStoreKeptAsItWas) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  ASSERT_EQ(runBoard("/bbs/a", "Night Owl Board", 300, database).status, 0);
  const std::string before = fileText(database);

  const Night other = runBoard("/bbs/b", "Night Owl Board", 3, database);
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(other.bulletinsWritten);
  EXPECT_EQ(other.diagnostics, refusal(database, "Night Owl Board (logs in C:\\bbs\\a\\LOGS)",
                                       "Night Owl Board (logs in C:\\bbs\\b\\LOGS)"));
  EXPECT_EQ(fileText(database), before);
  EXPECT_EQ(Database(database).rows("SELECT lines_read FROM day"), std::vector<std::string>{"300"});
}

// A board that moved to another directory (or machine) is refused until
// the sysop says once that it moved; from then on the new place is the
// board's. A new title in the same place is the same board, and the store
// takes the new name.
TEST(HistoryBoards, AMovedOrRenamedBoardKeepsItsHistory) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  ASSERT_EQ(runBoard("/bbs/a", "Night Owl Board", 30, database, false, {1996, 3, 13}).status, 0);

  EXPECT_EQ(runBoard("/srv/owl", "Night Owl Board", 31, database).status, 1);
  const Night moved = runBoard("/srv/owl", "Night Owl Board", 31, database, true);
  EXPECT_EQ(moved.status, 0) << moved.diagnostics;
  const Night renamed = runBoard("/srv/owl", "The Owl's Nest", 32, database, false, {1996, 3, 15});
  EXPECT_EQ(renamed.status, 0) << renamed.diagnostics;

  EXPECT_EQ(Database(database).rows("SELECT name, log_directory, made_on FROM board"),
            std::vector<std::string>{"The Owl's Nest|C:\\srv\\owl\\LOGS|1996-03-13"});
  EXPECT_EQ(Database(database).rows("SELECT date, lines_read FROM day ORDER BY date"),
            (std::vector<std::string>{"1996-03-13|30", "1996-03-14|31", "1996-03-15|32"}));
  EXPECT_EQ(runBoard("/bbs/a", "Night Owl Board", 3, database, false, {1996, 3, 16}).status, 1);
  // The same directory named in full, in other letters, is the same board.
  const Night named = runBoard("/srv/owl", "The Owl's Nest", 33, database, false, {1996, 3, 16},
                               "C:\\SRV\\OWL\\LOGS");
  EXPECT_EQ(named.status, 0) << named.diagnostics;
}

// A report written to a file is whole on disk before its name is, as a
// bulletin is: a page a web server hands out mid-crash is the old or the new.
TEST(HistoryBoards, EachReportFileIsOnDiskBeforeItsNameIs) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  ASSERT_EQ(runBoard("/bbs", "Night Owl Board", 5, database).status, 0);
  MemoryPlatform reports;
  reports.files.addDirectory("/www");
  const std::vector<std::string> arguments = {database,         "--csv",  "/www/DAYS.CSV", "--json",
                                              "/www/DAYS.JSON", "--html", "/www/INDEX.HTM"};
  ASSERT_EQ(runHistoryReports(arguments, reports), 0) << reports.diagnostics;
  const char* made[] = {"/www/DAYS.CSV", "/www/DAYS.JSON", "/www/INDEX.HTM"};
  for (const char* file : made) {
    EXPECT_EQ(test_support::durableStepsOf(reports.files, file),
              test_support::durablyReplaced(file));
  }
  EXPECT_EQ(reports.files.durableSteps().size(), 4 * std::size(made));
}

// tests/fixtures/history-v1.db was written by the last version over the sample
// board (see tests/fixtures/README). The first run that records takes it over:
// the board table in the same transaction, every earlier row kept. The
// reports read a store of either version as it is and never change it.
TEST(HistoryBoards, AStoreOfTheLastVersionIsTakenOverWithEveryRowKept) {
  DatabaseDirectory dir;
  const std::string database = dir.file("history.db");
  fs::copy_file(fs::path(KESTRAMO_SOURCE_DIR) / "tests" / "fixtures" / "history-v1.db", database);
  const std::vector<std::string> rows = Database(database).dump();
  ASSERT_EQ(rows.size(), 6u + 42u + 6u * 24u);
  ASSERT_EQ(Database(database).rows("PRAGMA user_version"), std::vector<std::string>{"1"});

  const auto csv = [&] {
    MemoryPlatform reports;
    const std::vector<std::string> arguments = {database, "--csv"};
    EXPECT_EQ(runHistoryReports(arguments, reports), 0) << reports.diagnostics;
    return reports.screenOutput.output;
  };
  const std::string v1Table = csv();
  EXPECT_NE(v1Table.find("2026-12-26,door,STARMRCH.BAT,Star Merchant,"), std::string::npos);
  EXPECT_EQ(Database(database).dump(), rows);

  // A night of another date, so that every earlier day is still there.
  const Night night = runBoard("/bbs", "Night Owl Board", 5, database, false, {1990, 5, 1});
  ASSERT_EQ(night.status, 0) << night.diagnostics;
  const std::vector<std::string> upgraded = Database(database).dump();
  for (const std::string& row : rows) {
    EXPECT_NE(std::find(upgraded.begin(), upgraded.end(), row), upgraded.end()) << row;
  }
  EXPECT_EQ(upgraded.size(), rows.size() + 1 + 1 + 24);
  EXPECT_EQ(Database(database).rows("PRAGMA user_version"),
            std::vector<std::string>{std::to_string(kHistorySchemaVersion)});
  EXPECT_EQ(Database(database).rows("SELECT name, log_directory, made_on FROM board"),
            std::vector<std::string>{"Night Owl Board|C:\\bbs\\LOGS|1990-05-01"});
  EXPECT_EQ(Database(database).rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});

  // Once: the same night again changes nothing, and the reports read the
  // upgraded store with the earlier days as they were.
  ASSERT_EQ(runBoard("/bbs", "Night Owl Board", 5, database, false, {1990, 5, 1}).status, 0);
  EXPECT_EQ(Database(database).dump(), upgraded);
  EXPECT_NE(csv().find("2026-12-26,door,STARMRCH.BAT,Star Merchant,"), std::string::npos);
}

}  // namespace
}  // namespace kestramo::test_support
