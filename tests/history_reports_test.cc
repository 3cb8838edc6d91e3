// kestramo-history on databases filled here directly, as a recording run
// leaves them: its bulletins against the nightly run's over the same day
// logs, its refusals, and that it never creates or changes the database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "history/history_schema.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

// A day as both sides see it: the lines of its log, and the rows those
// lines give. Each line credits at most one door and lands in one cell
// (0 to 24, as the board's hour table numbers them).
struct DayLog {
  std::vector<std::pair<int, int>> launches;  // (door index or -1, cell)
};

struct Door {
  const char* record;   // as KESTRAMO.DAT lists it
  const char* program;  // as the history and the log lines name it
  const char* name;
};

// One door listed in lower case, one with a path, and one the history
// never saw (listed since); the history also holds a door no longer listed.
constexpr Door kDoors[] = {
    {"STARMRCH,Star Merchant", "STARMRCH.BAT", "Star Merchant"},
    {"dice.exe,Tavern Dice", "DICE.EXE", "Tavern Dice"},
    {"C:\\GAMES\\WORDHUNT,Galactic Word Hunt Championship", "C:\\GAMES\\WORDHUNT.BAT",
     "Galactic Word Hunt Championship"},
    {"NEWDOOR,Brand New Door", nullptr, "Brand New Door"},
};
constexpr int kListedDoors = 4;
constexpr char kRetiredProgram[] = "OLDDOOR.BAT";

std::string dateBefore(int days) {
  using namespace std::chrono;
  const auto now = system_clock::to_time_t(system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  const sys_days today =
      year_month_day(year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                     day(static_cast<unsigned>(local.tm_mday)));
  const year_month_day date(today - std::chrono::days(days));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// A time whose two characters before the colon read as the cell: ".4"
// reads as 0.4, which is not 0 and rounds to the cell the time bulletin
// does not show; "00" is the hour from midnight, cell 24.
std::string logLine(const std::pair<int, int>& launch) {
  const auto [door, cell] = launch;
  char time[8];
  if (cell == 0) {
    std::snprintf(time, sizeof time, ".4:10");
  } else {
    std::snprintf(time, sizeof time, "%02d:10", cell == 24 ? 0 : cell);
  }
  const char* program = door < 0 ? "NOTLISTED.BAT" : kDoors[door].program;
  return std::string(time) + " door " + program;
}

class HistoryFile {
 public:
  explicit HistoryFile(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    exec(historySchema());
    exec("PRAGMA user_version = 2");
    exec("BEGIN");
  }
  ~HistoryFile() {
    exec("COMMIT");
    sqlite3_close(db_);
  }

  // The rows a recording run gives for one day's log.
  void record(const std::string& date, const std::string& logName, const DayLog& log) {
    std::array<int, 25> cells{};
    std::array<int, kListedDoors> doors{};
    for (const auto& [door, cell] : log.launches) {
      ++cells[static_cast<std::size_t>(cell)];
      if (door >= 0) ++doors[static_cast<std::size_t>(door)];
    }
    exec("INSERT INTO day VALUES ('" + date + "', '" + logName + "', " +
         std::to_string(log.launches.size() + 3) + ", " + std::to_string(cells[0]) + ", '" +
         dateBefore(0) + "')");
    for (int k = 0; k < kListedDoors; ++k) {
      if (kDoors[k].program == nullptr) continue;
      exec("INSERT INTO door_day VALUES ('" + date + "', '" + kDoors[k].program + "', '" +
           kDoors[k].name + "', " + std::to_string(doors[static_cast<std::size_t>(k)]) + ")");
    }
    exec("INSERT INTO door_day VALUES ('" + date + "', '" + kRetiredProgram +
         "', 'Old Door', 500)");
    for (int hour = 0; hour < 24; ++hour) {
      exec("INSERT INTO hour_day VALUES ('" + date + "', " + std::to_string(hour) + ", " +
           std::to_string(cells[hour == 0 ? 24 : static_cast<std::size_t>(hour)]) + ")");
    }
  }

  void exec(const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message ? message : "");
    sqlite3_free(message);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string boardFile() {
  std::string text = boardConfiguration("LOGS", "D.ANS", "T.ANS");
  for (const Door& door : kDoors) text += std::string(door.record) + "\r\n";
  return text;
}

std::string logName(int day) {
  return day == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(day) + ".LOG";
}

std::string logText(const DayLog& log) {
  std::vector<std::string> lines = {"Logon node 1: Grim Ranger", "   Read 3 messages"};
  for (const auto& launch : log.launches) lines.push_back(logLine(launch));
  lines.push_back("Logoff node 1");
  return crlfLines(lines);
}

// Launches with no tie for the most: the listed doors and the unlisted
// one, over every cell, cell 0 heavier on some days so that it sets the
// scale of the time bulletin.
DayLog randomDay(std::mt19937& random) {
  DayLog log;
  const int count = 5 + static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) {
    const int door = static_cast<int>(random() % 4) - 1;  // -1: a door nobody listed
    const int cell = random() % 5 == 0 ? 0 : static_cast<int>(random() % 25);
    log.launches.push_back({door == 2 ? (random() % 2 ? 2 : 0) : door, cell});
  }
  return log;
}

BinaryRun runHistory(const std::string& directory, const std::vector<std::string>& arguments) {
  return runProgram(KESTRAMO_HISTORY_BINARY, directory, arguments);
}

struct Week {
  std::vector<DayLog> days;  // index 0 is SYSOP.LOG
};

enum class Recorder { kRowsMadeHere, kNightlyRun };

// Writes the board and its day logs (an empty DayLog is a missing log) and
// runs the nightly program over them. The same days are recorded either
// here, as rows, or by that run itself with --history; the history also
// holds two older days that no bulletin of the period may count.
void nightAndHistory(const ScratchDirectory& board, const Week& week, const std::string& argument,
                     int historyDays, Recorder recorder = Recorder::kRowsMadeHere) {
  board.write("KESTRAMO.DAT", boardFile());
  {
    HistoryFile history(board.path() + "/history.db");
    for (std::size_t day = 0; day < week.days.size(); ++day) {
      if (week.days[day].launches.empty()) continue;
      board.write("LOGS/" + logName(static_cast<int>(day)), logText(week.days[day]));
      if (recorder == Recorder::kRowsMadeHere) {
        history.record(dateBefore(static_cast<int>(day)), logName(static_cast<int>(day)),
                       week.days[day]);
      }
    }
    DayLog old;
    old.launches.assign(60, {1, 5});
    history.record(dateBefore(historyDays), "SYSOP6.LOG", old);
    history.record(dateBefore(historyDays + 1), "SYSOP6.LOG", old);
  }
  const BinaryRun night =
      runBinary(board.path(), recorder == Recorder::kNightlyRun
                                  ? std::vector<std::string>{"--history", "history.db", argument}
                                  : std::vector<std::string>{argument});
  ASSERT_EQ(night.status, 0) << night.errors;
}

void expectSameBulletins(const ScratchDirectory& board, const std::string& days) {
  const BinaryRun reports = runHistory(board.path(), {"history.db", "--door-bulletin", "HD.ANS",
                                                      "--time-bulletin", "HT.ANS", "--days", days});
  ASSERT_EQ(reports.status, 0) << reports.errors;
  EXPECT_EQ(reports.output, "");
  EXPECT_EQ(board.read("HT.ANS"), board.read("T.ANS"));
  EXPECT_EQ(board.read("HD.ANS"), board.read("D.ANS"));
}

int mostLaunches(const Week& week, int& second) {
  std::array<int, kListedDoors> counts{};
  for (const DayLog& day : week.days) {
    for (const auto& [door, cell] : day.launches) {
      if (door >= 0) ++counts[static_cast<std::size_t>(door)];
    }
  }
  std::array<int, kListedDoors> sorted = counts;
  std::sort(sorted.rbegin(), sorted.rend());
  second = sorted[1];
  return sorted[0];
}

// N days recorded from N day logs give the nightly run's bulletins over
// those logs, byte for byte, for every N a night can read, whether the rows
// were made here from the logs' counts or recorded by that very run. One
// log alone is the seven-day run that found only SYSOP.LOG.
TEST(HistoryBulletins, RecordedDaysGiveTheNightlyBulletins) {
  for (int case_ = 0; case_ < 14; ++case_) {
    const int logs = 1 + case_ / 2;
    const Recorder recorder = case_ % 2 == 0 ? Recorder::kRowsMadeHere : Recorder::kNightlyRun;
    SCOPED_TRACE("day logs: " + std::to_string(logs) +
                 (recorder == Recorder::kNightlyRun ? ", recorded by kestramo --history"
                                                    : ", rows made here"));
    std::mt19937 random(2026 + static_cast<unsigned>(logs));
    Week week;
    int top = 0;
    int second = 0;
    do {
      week.days.clear();
      for (int day = 0; day < logs; ++day) week.days.push_back(randomDay(random));
      top = mostLaunches(week, second);
    } while (top == second);
    const int historyDays = logs == 1 ? 7 : logs;
    const std::string before = dateBefore(0);
    ScratchDirectory board;
    nightAndHistory(board, week, std::to_string(historyDays - 1), historyDays, recorder);
    expectSameBulletins(board, std::to_string(historyDays));
    // A run across midnight dates its bulletins a day later than the
    // history's newest day; that case proves nothing.
    if (dateBefore(0) != before) GTEST_SKIP() << "the date changed during the case";
  }
}

// The board names the door that reached the top count first, which the
// day counts no longer tell; the history names the tied door listed first
// in KESTRAMO.DAT, and everything else stays the nightly bulletin's.
TEST(HistoryBulletins, TiedDoorsNameTheOneListedFirst) {
  Week week;
  week.days.resize(2);
  week.days[0].launches.assign(4, {1, 20});  // Tavern Dice, read first
  week.days[1].launches.assign(4, {0, 21});  // Star Merchant, as many
  ScratchDirectory board;
  nightAndHistory(board, week, "1", 2);
  const BinaryRun reports =
      runHistory(board.path(), {"history.db", "--door-bulletin", "HD.ANS", "--days", "2"});
  ASSERT_EQ(reports.status, 0) << reports.errors;
  const std::string nightly = board.read("D.ANS");
  // Each popular line is centred on its own length.
  const std::string popular = "|14The Most Popular Online Door Program is: |13";
  const std::string nightlyLine = std::string(10, ' ') + popular + "Tavern Dice\r\n";
  const std::string historyLine = std::string(9, ' ') + popular + "Star Merchant\r\n";
  const std::size_t at = nightly.find("\n" + nightlyLine);
  ASSERT_NE(at, std::string::npos) << nightly;
  std::string expected = nightly;
  expected.replace(at + 1, nightlyLine.size(), historyLine);
  EXPECT_EQ(board.read("HD.ANS"), expected);
}

// The period ends on the newest recorded day, whatever today is: a
// history last recorded a while ago still gives its own last N days, and
// says so in the period line.
TEST(HistoryBulletins, PeriodEndsOnTheNewestRecordedDay) {
  ScratchDirectory board;
  board.write("KESTRAMO.DAT", boardFile());
  {
    HistoryFile history(board.path() + "/history.db");
    DayLog day;
    day.launches.assign(3, {0, 13});
    for (const char* date : {"1996-03-14", "1996-03-13", "1996-02-13"}) {
      history.record(date, "SYSOP.LOG", day);
    }
  }
  const BinaryRun reports =
      runHistory(board.path(), {"history.db", "--door-bulletin", "HD.ANS", "--days", "30"});
  ASSERT_EQ(reports.status, 0) << reports.errors;
  const std::string bulletin = board.read("HD.ANS");
  EXPECT_NE(bulletin.find("|3Last 30 Days as of 03-14-1996\r\n"), std::string::npos) << bulletin;
  // The period's first day is 14 February (1996 is a leap year): the 13th
  // is outside it.
  EXPECT_NE(bulletin.find("|4Star Merchant          |5(|66|5)"), std::string::npos) << bulletin;
}

std::string fileOrNothing(const ScratchDirectory& directory, const std::string& name) {
  return directory.exists(name) ? directory.read(name) : std::string("(none)");
}

// What a recording run killed in its transaction leaves: the database as
// before it, and the journal that puts it back. A child process writes
// more than SQLite's cache holds, so that pages reach the file, and ends
// without committing or closing.
void cutShortRun(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN", nullptr, nullptr, nullptr);
    for (int day = 0; day < 2000; ++day) {
      const std::string sql = "INSERT INTO day VALUES ('x" + std::to_string(day) +
                              "', 'SYSOP.LOG', 1, 0, '2026-12-25')";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

// Every refusal: one line on standard error, its exit status, and the
// database file exactly as it was (or still missing).
TEST(HistoryCommand, RefusalsTellWhyAndLeaveTheFileAlone) {
  const std::string version3 = "PRAGMA user_version = 3";
  struct Case {
    const char* what;
    std::string contents;  // the database file; "(none)": missing; SQL: made from it
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::string schema = historySchema();
  const std::string week = schema + "PRAGMA user_version = 2;";
  const std::vector<Case> cases = {
      {"missing",
       "(none)",
       {"history.db", "--csv"},
       1,
       "kestramo-history: history.db: No such file or directory\n"},
      {"not a database",
       "Night Owl Board\r\n",
       {"history.db", "--csv"},
       1,
       "kestramo-history: history.db: not a database\n"},
      {"empty file",
       "",
       {"history.db", "--json"},
       1,
       "kestramo-history: history.db: not a KESTRAMO history (schema version 0)\n"},
      {"newer schema",
       "sql:" + schema + version3,
       {"history.db", "--html"},
       1,
       "kestramo-history: history.db: schema version 3 is newer than this program reads (2)\n"},
      {"another database",
       "sql:CREATE TABLE t (x);",
       {"history.db", "--csv"},
       1,
       "kestramo-history: history.db: not a KESTRAMO history (schema version 0)\n"},
      {"nothing recorded",
       "sql:" + week,
       {"history.db", "--csv"},
       1,
       "kestramo-history: history.db: no day is recorded yet\n"},
      {"cut short",
       "cut:" + week,
       {"history.db", "--csv"},
       1,
       "kestramo-history: history.db: a recording run was cut short; the next run that records "
       "rolls it back\n"},
      {"unknown option",
       "(none)",
       {"history.db", "--verbose"},
       2,
       "kestramo-history: unknown option '--verbose' (try 'kestramo-history --help')\n"},
      {"no value",
       "(none)",
       {"history.db", "--csv", "--days"},
       2,
       "kestramo-history: option '--days' needs a number (try 'kestramo-history --help')\n"},
      {"bad days",
       "(none)",
       {"history.db", "--csv", "--days", "0"},
       2,
       "kestramo-history: --days takes a whole number of days from 1 to 36525, not '0' "
       "(try 'kestramo-history --help')\n"},
      {"no period",
       "(none)",
       {"history.db", "--door-bulletin", "D.ANS"},
       2,
       "kestramo-history: a bulletin needs its period: --days N (try 'kestramo-history --help')\n"},
      {"two tables on standard output",
       "(none)",
       {"history.db", "--csv", "--json", "--html=page.html"},
       2,
       "kestramo-history: --csv, --json and --html share standard output: give all but one a "
       "file (try 'kestramo-history --help')\n"},
      {"a report over the database",
       "Night Owl Board\r\n",
       {"history.db", "--json", "./history.db"},
       2,
       "kestramo-history: option '--json' names the history database itself (try "
       "'kestramo-history --help')\n"},
      {"a bulletin over the database, by the board's name for it",
       "Night Owl Board\r\n",
       {"history.db", "--door-bulletin", ".\\HISTORY.DB", "--days", "7"},
       2,
       "kestramo-history: option '--door-bulletin' names the history database itself (try "
       "'kestramo-history --help')\n"},
      {"nothing asked",
       "(none)",
       {"history.db"},
       2,
       "kestramo-history: nothing to write: give --door-bulletin, --time-bulletin, --csv, "
       "--json or --html (try 'kestramo-history --help')\n"},
      {"no database",
       "(none)",
       {"--csv"},
       2,
       "kestramo-history: no history database named (try 'kestramo-history --help')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    const bool cut = c.contents.starts_with("cut:");
    if (c.contents.starts_with("sql:") || cut) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((directory.path() + "/history.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.contents.c_str() + 4, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      if (cut) cutShortRun(directory.path() + "/history.db");
    } else if (c.contents != "(none)") {
      directory.write("history.db", c.contents);
    }
    const std::string before = fileOrNothing(directory, "history.db");
    const std::string journal = fileOrNothing(directory, "history.db-journal");
    const std::vector<std::string> files = directory.list();
    ASSERT_EQ(files.size(), before == "(none)" ? 0U : cut ? 2U : 1U);
    const BinaryRun run = runHistory(directory.path(), c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(fileOrNothing(directory, "history.db"), before);
    EXPECT_EQ(fileOrNothing(directory, "history.db-journal"), journal);
    EXPECT_EQ(directory.list(), files);
  }
}

// SQLite is handed the database as a URI, in which %, ?, # and a leading
// // mean something; a file named with them is still the file named, found
// or not, and a missing one is not created.
TEST(HistoryCommand, NamesThatMeanSomethingInAUri) {
  ScratchDirectory directory;
  const std::string name = "100% #1?mode=rwc.db";
  {
    HistoryFile history(directory.path() + "/" + name);
    DayLog day;
    day.launches.assign(2, {0, 9});
    history.record("2026-01-05", "SYSOP.LOG", day);
  }
  BinaryRun run = runHistory(directory.path(), {name, "--csv"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("2026-01-05,door,STARMRCH.BAT,Star Merchant,,2,\r\n"),
            std::string::npos)
      << run.output;
  run = runHistory(directory.path(), {"/" + directory.path() + "/100%.db?mode=rwc", "--csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("No such file or directory"), std::string::npos) << run.errors;
  EXPECT_EQ(directory.list(), std::vector<std::string>{name});
}

// The reports' own failures: KESTRAMO.DAT and the output files, told as
// the nightly run's diagnostic line tells them; a bulletin that fails
// leaves its old contents. The names are the board's, as in KESTRAMO.DAT.
TEST(HistoryCommand, BulletinFailuresNameTheFile) {
  ScratchDirectory board;
  {
    HistoryFile history(board.path() + "/history.db");
    DayLog day;
    day.launches.assign(2, {0, 9});
    history.record("2026-01-05", "SYSOP.LOG", day);
  }
  const std::vector<std::string> arguments = {"history.db", "--door-bulletin", "OUT\\D.ANS",
                                              "--days", "30"};
  BinaryRun run = runHistory(board.path(), arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestramo-history: reading the configuration: KESTRAMO.DAT (" +
                            board.path() +
                            "/KESTRAMO.DAT): No such file or directory (Critical Error 53)\n");
  board.write("KESTRAMO.DAT", boardFile());
  run = runHistory(board.path(), arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestramo-history: writing the door usage bulletin: OUT\\D.ANS (" +
                            board.path() +
                            "/OUT): No such file or directory (Critical Error 76)\n");
  // A table or the page is told as a bulletin is, and the outputs before
  // it stay written.
  run = runHistory(board.path(), {"history.db", "--csv=days.csv", "--html", "OUT/page.html"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestramo-history: writing the page: OUT/page.html (" + board.path() +
                            "/OUT): No such file or directory (Critical Error 76)\n");
  EXPECT_NE(board.read("days.csv").find("2026-01-05,door,STARMRCH.BAT"), std::string::npos);
  board.write("OUT/D.ANS", "yesterday's");
  run = runHistory(board.path(),
                   {"history.db", "--door-bulletin", "OUT/MONTHLY-D.ANS", "--days", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "kestramo-history: writing the door usage bulletin: OUT/MONTHLY-D.ANS: a name part "
            "longer than 8 characters (Critical Error 64)\n");
  run = runHistory(board.path(), arguments);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(board.read("OUT/D.ANS").find("|3Last 30 Days as of 01-05-2026\r\n"), std::string::npos);
  EXPECT_EQ(board.list(),
            (std::vector<std::string>{"KESTRAMO.DAT", "OUT", "days.csv", "history.db"}));
}

}  // namespace
}  // namespace kestramo::test_support
