// The nightly run's history database, its faults through the built
// binary: a database that is refused, locked, meets a full disk, or whose
// run is killed at any moment. Whatever happens, the database is as before
// the run or as after it. The nights of rotating logs are in
// history_nights_test.cc, which runs on every host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "history/history_recorder.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "run/run_statistics.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

// ---- Faults, through the built binary ----

const std::string kOldTime = "old time bulletin\r\n";
const std::string kOldDoor = "old door bulletin\r\n";

struct Board {
  ScratchDirectory dir;
  // bulletins: the directory of the bulletins, "" or "NAME/".
  explicit Board(const std::string& doors = "A,Alpha\r\n", int logs = 1,
                 const std::string& bulletins = "") {
    std::string board = bulletins;
    std::replace(board.begin(), board.end(), '/', '\\');
    dir.write("KESTRAMO.DAT", boardConfiguration("LOGS", board + "D.ANS", board + "T.ANS") + doors);
    for (int index = 0; index < logs; ++index) {
      const std::string name = index == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(index) + ".LOG";
      std::string log;
      for (int line = 0; line < 40; ++line) {
        log += "   Opened door A.BAT at " + std::to_string(line % 24) + ":00\r\n";
      }
      dir.write("LOGS/" + name, log);
    }
    dir.write(bulletins + "T.ANS", kOldTime);
    dir.write(bulletins + "D.ANS", kOldDoor);
  }
  std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }
  // The line a refused recording ends with.
  std::string refusal(const std::string& reason) const {
    return "kestramo: recording the history: history.db (" + path("history.db") + "): " + reason +
           "\n";
  }
  bool bulletinsWritten(const std::string& bulletins = "") const {
    return dir.read(bulletins + "T.ANS") != kOldTime && dir.read(bulletins + "D.ANS") != kOldDoor;
  }
};

// Refused before anything is written: the bulletins are replaced as in a
// run without --history, the console is that run's, and the file stays
// byte for byte.
TEST(HistoryRecording, AFileThatIsNoHistoryIsLeftAsItWas) {
  const struct {
    const char* name;
    void (*prepare)(const std::string& path);
    std::string reason;
  } cases[] = {
      {"not a database",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary) << std::string(3000, 'x');
       },
       "not a database"},
      {"newer schema",
       [](const std::string& path) {
         Database db(path);
         db.rows(historySchema() + "PRAGMA user_version = 3;");
       },
       "schema version 3 is newer than this program writes (2)"},
      {"another program's database",
       [](const std::string& path) { Database(path).rows("CREATE TABLE notes (text TEXT)"); },
       "not a history database (schema version 0)"},
      {"a directory", [](const std::string& path) { fs::create_directory(path); },
       "not a regular file"},
      {"a dangling link", [](const std::string& path) { fs::create_symlink("gone.db", path); },
       "a link to a file that does not exist"},
  };
  Board plain;
  const BinaryRun usual = runBinary(plain.dir.path(), {});
  ASSERT_EQ(usual.status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    const std::string database = board.path("history.db");
    c.prepare(database);
    const bool directory = fs::is_directory(database);
    const std::string before = directory ? "" : fileText(database);
    const std::vector<std::string> listed = board.dir.list();
    const BinaryRun run = runBinary(board.dir.path(), {"--history", "history.db"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, board.refusal(c.reason));
    EXPECT_EQ(run.output, usual.output);
    EXPECT_TRUE(board.bulletinsWritten());
    if (!directory && !fs::is_symlink(database)) {
      EXPECT_EQ(fileText(database), before);
    }
    EXPECT_EQ(board.dir.list(), listed);
  }
}

// The JSON counts and the history are separate files for separate readers:
// one failing does not keep the other, and each failure has its line.
TEST(HistoryRecording, AFailureOfTheJsonCountsDoesNotStopTheHistory) {
  for (const bool historyFails : {false, true}) {
    SCOPED_TRACE(historyFails ? "both fail" : "only the JSON counts fail");
    Board board;
    if (historyFails) board.dir.write("history.db", "no database");
    const BinaryRun run =
        runBinary(board.dir.path(), {"--json", "missing/counts.json", "--history", "history.db"});
    EXPECT_EQ(run.status, 1);
    const std::string json = "kestramo: writing the JSON counts: missing/counts.json (" +
                             board.path("missing") + "): No such file or directory\n";
    EXPECT_EQ(run.errors, json + (historyFails ? board.refusal("not a database") : ""));
    EXPECT_TRUE(board.bulletinsWritten());
    if (!historyFails) {
      EXPECT_EQ(Database(board.path("history.db")).rows("SELECT log_name FROM day"),
                std::vector<std::string>{"SYSOP.LOG"});
    }
  }
}

// SQLite reads a name that begins with "file:" as a URI (?mode=ro would
// make it read-only); the history is still the file of that name.
TEST(HistoryRecording, ANameLikeAUriIsTheFileOfThatName) {
  Board board;
  const std::string name = "file:100% #1?mode=ro.db";
  for (int night = 0; night < 2; ++night) {
    const BinaryRun run = runBinary(board.dir.path(), {"--history", name});
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  EXPECT_EQ(board.dir.list(),
            (std::vector<std::string>{"D.ANS", "KESTRAMO.DAT", "LOGS", "T.ANS", name}));
  EXPECT_EQ(Database(board.path(name)).rows("SELECT lines_read FROM day"),
            std::vector<std::string>{"40"});
}

// An empty file (made by touch, say) is an empty database: it takes the
// schema and the days.
TEST(HistoryRecording, AnEmptyFileBecomesTheHistory) {
  Board board;
  std::ofstream(board.path("history.db")).close();
  const BinaryRun run = runBinary(board.dir.path(), {"--history", "history.db"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Database(board.path("history.db")).rows("SELECT lines_read FROM day"),
            std::vector<std::string>{"40"});
}

// Run as a user who may not write the database or its directory (nobody,
// when the tests run as root); the bulletins' directory is open to all.
constexpr int kNobody = 65534;
TEST(HistoryRecording, ADatabaseThatMayNotBeWrittenIsLeftAsItWas) {
  const struct {
    const char* name;
    bool exists;
    fs::perms file;
    const char* reason;
  } cases[] = {
      {"file and directory may not be written", true, fs::perms(0444), "Permission denied"},
      {"only the directory may not be written", true, fs::perms(0666),
       "the directory may not be written (the journal goes there)"},
      {"a new database in a directory that may not be written", false, fs::perms(0),
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board("A,Alpha\r\n", 1, "BULLETIN/");
    const std::string database = board.path("history.db");
    if (c.exists) {
      ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
      fs::permissions(database, c.file);
    }
    for (const auto& entry : fs::recursive_directory_iterator(board.dir.path())) {
      if (entry.path() != database) {
        fs::permissions(entry.path(), fs::perms(entry.is_directory() ? 0755 : 0644));
      }
    }
    fs::permissions(board.path("BULLETIN"), fs::perms(0777));
    for (const char* name : {"BULLETIN/T.ANS", "BULLETIN/D.ANS"}) {
      fs::permissions(board.path(name), fs::perms(0666));
    }
    // Not even its owner may write the directory, so the cases hold for a
    // suite run by an unprivileged user as well as for nobody under root.
    fs::permissions(board.dir.path(), fs::perms(0555));
    const std::string before = c.exists ? fileText(database) : "";
    ChildOptions options;
    if (::geteuid() == 0) options.user = kNobody;
    ScratchDirectory tools;
    ChildRun child(reachableProgramCopy(tools.path()), board.dir.path(),
                   {"--history", "history.db"}, options);
    const ChildEnd run = child.finish();
    if (run.number == 126 || run.number == 127) {
      GTEST_SKIP() << "user nobody cannot reach the board or the program";
    }
    EXPECT_EQ(run.number, 1);
    EXPECT_EQ(run.errors, board.refusal(c.reason));
    EXPECT_TRUE(board.bulletinsWritten("BULLETIN/"));
    EXPECT_EQ(fs::exists(database), c.exists);
    if (c.exists) {
      EXPECT_EQ(fileText(database), before);
    }
    EXPECT_EQ(board.dir.list(),
              (c.exists ? std::vector<std::string>{"BULLETIN", "KESTRAMO.DAT", "LOGS", "history.db"}
                        : std::vector<std::string>{"BULLETIN", "KESTRAMO.DAT", "LOGS"}));
  }
}

// Another program writing the database is waited for; one that lets go in
// time lets the run record, one that does not ends it with the reason.
TEST(HistoryRecording, ALockedDatabaseIsWaitedForThenRefused) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released while the run waits" : "held past the wait");
    Board board;
    ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
    board.dir.write("LOGS/SYSOP1.LOG", "   Opened door A.BAT at 09:00\r\n");
    board.dir.write("T.ANS", kOldTime);
    board.dir.write("D.ANS", kOldDoor);
    const std::string database = board.path("history.db");
    const std::vector<std::string> before = Database(database).dump();
    Database holder(database);
    ASSERT_EQ(holder.rows("BEGIN IMMEDIATE"), std::vector<std::string>{});
    ChildRun child(KESTRAMO_BINARY, board.dir.path(), {"--history", "history.db"});
    ASSERT_TRUE(child.started());
    if (released) {
      // The bulletins come before the history: once both are there, the
      // run is at the database.
      while (!board.bulletinsWritten()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      holder.rows("ROLLBACK");
    }
    const ChildEnd end = child.finish();
    if (!released) holder.rows("ROLLBACK");
    EXPECT_TRUE(board.bulletinsWritten());
    if (released) {
      EXPECT_EQ(end.number, 0) << end.errors;
      EXPECT_EQ(Database(database).rows("SELECT count(*) FROM day"), std::vector<std::string>{"2"});
    } else {
      EXPECT_EQ(end.number, 1);
      EXPECT_EQ(end.errors,
                board.refusal("another program kept the database locked for 5 seconds"));
      EXPECT_EQ(Database(database).dump(), before);
    }
  }
}

// Thirty doors of long names over seven days need pages the file-size limit
// does not allow; the bulletins fit under it.
std::string manyDoors() {
  std::string doors;
  for (int d = 0; d < 30; ++d) {
    doors += "P" + std::to_string(d) + ".EXE,A door with a rather long display name " +
             std::to_string(d) + "\r\n";
  }
  return doors + "A,Alpha\r\n";
}

TEST(HistoryRecording, AFullDiskLeavesTheDatabaseAsItWas) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "a database that must grow" : "a new database");
    Board board(manyDoors(), 7);
    const std::string database = board.path("history.db");
    // The sizes of a whole run's files, made without a limit.
    Board sizes(manyDoors(), 7);
    ASSERT_EQ(runBinary(sizes.dir.path(), {"--history", "history.db"}).status, 0);
    auto limit = std::max(fs::file_size(sizes.path("T.ANS")), fs::file_size(sizes.path("D.ANS")));
    if (existing) {
      // Two days recorded first, by the same board; the seven days then
      // need more room.
      ASSERT_EQ(runBinary(board.dir.path(), {"1", "--history", "history.db"}).status, 0);
      board.dir.write("T.ANS", kOldTime);
      board.dir.write("D.ANS", kOldDoor);
      limit = std::max(limit, fs::file_size(database));
    }
    ASSERT_GT(fs::file_size(sizes.path("history.db")), limit);

    const std::string before = existing ? fileText(database) : "";
    ChildOptions options;
    options.fileSizeLimit = static_cast<long>(limit);
    ChildRun child(KESTRAMO_BINARY, board.dir.path(), {"--history", "history.db"}, options);
    const ChildEnd end = child.finish();
    EXPECT_EQ(end.number, 1);
    EXPECT_EQ(end.errors, board.refusal("File too large"));
    EXPECT_TRUE(board.bulletinsWritten());
    EXPECT_EQ(fs::exists(database), existing);
    if (existing) {
      EXPECT_EQ(fileText(database), before);
    }
    EXPECT_EQ(
        board.dir.list(),
        (existing ? std::vector<std::string>{"D.ANS", "KESTRAMO.DAT", "LOGS", "T.ANS", "history.db"}
                  : std::vector<std::string>{"D.ANS", "KESTRAMO.DAT", "LOGS", "T.ANS"}));
  }
}

// SIGKILL at moments spread over a whole run, recording included: the
// database is whole (integrity_check, once the next connection has rolled
// back what a killed run left) and holds what it held before or everything
// of the run. A run killed while it creates the database leaves no
// database or a whole one.
TEST(HistoryRecording, ARunKilledAtAnyMomentLeavesTheDatabaseBeforeOrAfter) {
  Board board(doorRecords(99), 7);
  const std::string database = board.path("history.db");
  ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
  const std::vector<std::string> before = Database(database).dump();
  const std::string saved = board.path("saved.db");
  fs::copy_file(database, saved);
  // The next night's logs: every day has more launches.
  for (int index = 0; index < 7; ++index) {
    const std::string name = "LOGS/" + (index == 0 ? std::string("SYSOP.LOG")
                                                   : "SYSOP" + std::to_string(index) + ".LOG");
    std::string log = board.dir.read(name);
    for (int line = 0; line < 500; ++line) {
      log += "   Opened door D" + std::to_string(line % 99 + 1) + " at 11:00\r\n";
    }
    board.dir.write(name, log);
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::vector<std::string> after = Database(database).dump();
  ASSERT_NE(after, before);

  // Half of the kills fall anywhere in a run and somewhat after, half near
  // its end, where the history is written.
  std::mt19937 random(2026);
  std::uniform_int_distribution<long> anywhere(0, runTime.count() * 3 / 2);
  std::uniform_int_distribution<long> nearEnd(runTime.count() / 2, runTime.count());
  std::map<std::string, int> outcomes;
  for (int kill = 0; kill < 40; ++kill) {
    const bool creating = kill % 4 == 3;
    for (const std::string& name : board.dir.list()) {
      if (name.starts_with("history.db")) fs::remove(board.path(name));
    }
    if (!creating) fs::copy_file(saved, database);
    ChildRun child(KESTRAMO_BINARY, board.dir.path(), {"--history", "history.db"});
    std::this_thread::sleep_for(
        std::chrono::microseconds(kill % 2 == 0 ? anywhere(random) : nearEnd(random)));
    child.signal(SIGKILL);
    const ChildEnd end = child.finish();
    if (fs::exists(database + "-journal")) ++outcomes["killed in a transaction"];
    if (!fs::exists(database)) {
      EXPECT_TRUE(creating) << "kill " << kill;
      ++outcomes["none"];
      continue;
    }
    Database db(database);
    EXPECT_EQ(db.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << kill;
    const std::vector<std::string> rows = db.dump();
    const bool asBefore = !creating && rows == before;
    EXPECT_TRUE(asBefore || rows == after)
        << "kill " << kill << " after the run ended " << !end.signalled;
    ++outcomes[asBefore ? "before" : "after"];
  }
  // How the kills fell is the machine's business; it is shown, not checked.
  for (const auto& [outcome, count] : outcomes) std::printf("%s: %d\n", outcome.c_str(), count);
}

// What a store holds is obeyed only when it is the history's own: anything
// else in its schema is refused by the run and by the reports before a row
// is read or written (a trigger would fire inside a root run, a view named
// day would be read as the days), with the file left byte for byte.
TEST(HistoryRecording, OnlyTheHistorysOwnSchemaIsObeyed) {
  const std::string schema = historySchema();
  const std::string lastTwoTables = schema.substr(schema.find("CREATE TABLE door_day"));
  const struct {
    const char* name;
    std::string sql;  // run on a store of one recorded night, or on nothing
    bool onRecorded;
    std::string reason;
  } cases[] = {
      {"a trigger",
       "CREATE TRIGGER grow AFTER INSERT ON day BEGIN "
       "INSERT INTO day VALUES ('1999-01-01', 'HERS.LOG', 1, 0, '1999-01-01'); END;",
       true,
       "not a history of this program: it holds a trigger \"grow\" that is not the history's own"},
      {"a trigger of a name with escapes",
       "CREATE TRIGGER \"x\x1b[2J\" BEFORE DELETE ON day BEGIN SELECT 1; END;", true,
       "not a history of this program: it holds a trigger of an unprintable name that is not the "
       "history's own"},
      {"a view named day",
       "CREATE VIEW day AS SELECT '2026-12-24' AS date, 'HERS.LOG' AS log_name, 9 AS lines_read, "
       "0 AS unshown, '2026-12-24' AS recorded_on;" +
           lastTwoTables + "PRAGMA user_version = 2;",
       false,
       "not a history of this program: it holds a view \"day\" that is not the history's own"},
      {"another table", "CREATE TABLE notes (text TEXT);", true,
       "not a history of this program: it holds a table \"notes\" that is not the history's own"},
      {"another index", "CREATE INDEX by_launches ON door_day (launches);", true,
       "not a history of this program: it holds an index \"by_launches\" that is not the "
       "history's own"},
      {"a table of ours defined otherwise",
       [&] {
         std::string changed = schema;
         changed.replace(changed.find("lines_read  INTEGER"), 19, "lines_read  TEXT   ");
         return changed + "PRAGMA user_version = 2;";
       }(),
       false, "not a history of this program: a table \"day\" is not the history's own"},
      {"a table of ours missing", "DROP TABLE hour_day;", true,
       "not a history of this program: it lacks a table \"hour_day\""},
      {"a store in write-ahead log mode", "PRAGMA journal_mode = WAL;", true,
       "a store in write-ahead log mode, which this program never makes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    const std::string database = board.path("history.db");
    if (c.onRecorded) {
      ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
    }
    for (const std::string& row : Database(database).rows(c.sql)) {
      ASSERT_FALSE(row.starts_with("error:")) << row;
    }
    const std::string before = fileText(database);
    const std::vector<std::string> listed = board.dir.list();

    const BinaryRun run = runBinary(board.dir.path(), {"--history", "history.db"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, board.refusal(c.reason));
    EXPECT_TRUE(board.bulletinsWritten());
    const BinaryRun report =
        runProgram(KESTRAMO_HISTORY_BINARY, board.dir.path(), {"history.db", "--csv"});
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.errors, "kestramo-history: history.db: " + c.reason + "\n");
    EXPECT_EQ(report.output, "");
    EXPECT_EQ(fileText(database), before);
    EXPECT_EQ(board.dir.list(), listed);
  }
}

// SQLite opens a write-ahead log it finds beside a database whatever the
// database's header says, reads its pages over the file's and copies them
// in at the end. The store never uses one: a log planted beside it is
// neither read by the reports nor written into the store by a run.
TEST(HistoryRecording, AWriteAheadLogPlantedBesideTheStoreIsNeverRead) {
  Board board;
  ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
  const std::string database = board.path("history.db");
  // Her log: her copy of the store, in write-ahead mode, with a day of hers
  // in the log and not yet in the file.
  board.dir.write("hers.db", fileText(database));
  std::string log;
  {
    Database hers(board.path("hers.db"));
    hers.rows("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    hers.rows("INSERT INTO day VALUES ('1999-12-31', 'HERS.LOG', 7, 0, '1999-12-31')");
    log = fileText(board.path("hers.db-wal"));
  }
  ASSERT_FALSE(log.empty());
  {
    // The plant works on a database opened as SQLite opens one by default.
    ScratchDirectory plain;
    plain.write("history.db", fileText(database));
    plain.write("history.db-wal", log);
    EXPECT_EQ(Database(plain.path() + "/history.db").rows("SELECT log_name FROM day ORDER BY 1"),
              (std::vector<std::string>{"HERS.LOG", "SYSOP.LOG"}));
  }
  board.dir.write("history.db-wal", log);
  const std::string before = fileText(database);

  const BinaryRun report =
      runProgram(KESTRAMO_HISTORY_BINARY, board.dir.path(), {"history.db", "--json"});
  EXPECT_EQ(report.status, 0) << report.errors;
  EXPECT_EQ(report.output.find("HERS"), std::string::npos);
  EXPECT_EQ(fileText(database), before);

  const BinaryRun run = runBinary(board.dir.path(), {"--history", "history.db"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(fileText(board.path("history.db-wal")), log);
  EXPECT_FALSE(board.dir.exists("history.db-shm"));
  // Read without the log: a copy of the store alone.
  ScratchDirectory alone;
  alone.write("history.db", fileText(database));
  EXPECT_EQ(Database(alone.path() + "/history.db").rows("SELECT log_name FROM day"),
            std::vector<std::string>{"SYSOP.LOG"});
  EXPECT_EQ(Database(alone.path() + "/history.db").rows("PRAGMA journal_mode"),
            std::vector<std::string>{"delete"});
}

// A new store is the sysop's to share: others may not read it, whatever the
// umask, and the journal SQLite makes beside it takes its mode.
TEST(HistoryRecording, ANewStoreIsReadableByItsOwnerAlone) {
  Board board;
  const mode_t old = ::umask(022);
  const BinaryRun run = runBinary(board.dir.path(), {"--history", "history.db"});
  ::umask(old);
  ASSERT_EQ(run.status, 0) << run.errors;
  struct stat made {};
  ASSERT_EQ(::stat(board.path("history.db").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0600U);
  // Shared by the sysop's chmod, it stays shared night after night.
  ::chmod(board.path("history.db").c_str(), 0640);
  ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
  ASSERT_EQ(::stat(board.path("history.db").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0640U);
}

// Whoever may read a store can hold a read transaction on it, which keeps
// a run from committing until its wait runs out. A store is its owner's
// alone, so another user on the machine cannot even open it, and the next
// night records on time while she tries.
TEST(HistoryRecording, AnotherUserCannotHoldTheStoreAgainstARun) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  constexpr uid_t kReader = 65534;
  Board board;
  for (fs::path p = board.dir.path(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      if (p == fs::path(board.dir.path())) {
        ::chmod(p.c_str(), 0755);
      } else {
        GTEST_SKIP() << p << " cannot be reached by another user";
      }
    }
  }
  ASSERT_EQ(runBinary(board.dir.path(), {"--history", "history.db"}).status, 0);
  const std::vector<std::string> before = Database(board.path("history.db")).dump();

  int answer[2];
  int done[2];
  ASSERT_EQ(::pipe(answer), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(answer[0]);
    ::close(done[1]);
    char held = 'n';
    sqlite3* db = nullptr;
    if (::setgid(kReader) == 0 && ::setuid(kReader) == 0 &&
        sqlite3_open_v2(board.path("history.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM day;", nullptr, nullptr, nullptr) ==
            SQLITE_OK) {
      held = 'y';
    }
    if (::write(answer[1], &held, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(done[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  ::close(done[0]);
  char held = '?';
  ASSERT_EQ(::read(answer[0], &held, 1), 1);
  EXPECT_EQ(held, 'n') << "another user holds a read transaction on a new store";
  // While she is still there, the next night records.
  board.dir.write("LOGS/SYSOP.LOG", std::string("   Opened door A.BAT at 3:00\r\n"));
  const BinaryRun night = runBinary(board.dir.path(), {"--history", "history.db"});
  ::close(done[1]);
  ::close(answer[0]);
  ::waitpid(reader, nullptr, 0);
  EXPECT_EQ(night.status, 0) << night.errors;
  EXPECT_NE(Database(board.path("history.db")).dump(), before);
}

// A root run from cron with the database where other users may create
// files: SQLite opens the database and makes its journal beside it by
// name, so another user's link or file at either name would get root's
// writes. Such a database is refused before SQLite sees it, and so is
// anything another user planted on its path; links of the sysop's own
// still lead to his database.
// Every name below root, links not followed.
std::vector<std::string> namesBelow(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HistoryRecording, ADatabaseWhereOthersMayCreateFilesIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
  constexpr uid_t kStranger = 4321;
  const std::string kShared =
      "refusing a database in a shared directory, where its journal could be planted";
  const struct {
    const char* name;
    std::string database;
    std::function<void(const Board&)> plant;
    std::string reason;  // "" when the days are recorded
    bool forReaders = true;
  } cases[] = {
      {"a new database in a sticky directory writable by all", "SH/history.db", nullptr, kShared},
      {"the sysop's database there", "SH/history.db",
       [](const Board& b) { b.dir.write("SH/history.db", ""); }, kShared},
      {"a directory writable by all, not sticky", "OPEN/history.db", nullptr, kShared},
      {"another user's link at the name", "SH/history.db",
       [](const Board& b) {
         fs::create_symlink(b.path("HOME/precious"), b.path("SH/history.db"));
         ::lchown(b.path("SH/history.db").c_str(), kStranger, kStranger);
       },
       kShared},
      {"another user's directory on the way", "SH/hers/history.db",
       [](const Board& b) {
         fs::create_directory(b.path("SH/hers"));
         ::chown(b.path("SH/hers").c_str(), kStranger, kStranger);
       },
       "refusing a directory owned by another user in a shared directory"},
      {"another user's link on the way", "SH/way/history.db",
       [](const Board& b) {
         fs::create_symlink(b.path("HOME"), b.path("SH/way"));
         ::lchown(b.path("SH/way").c_str(), kStranger, kStranger);
       },
       "refusing to follow a symbolic link owned by another user in a shared directory"},
      {"the sysop's link to a database in a shared directory", "HOME/history.db",
       [](const Board& b) {
         b.dir.write("SH/real.db", "");
         fs::create_symlink(b.path("SH/real.db"), b.path("HOME/history.db"));
       },
       kShared},
      {"a directory of another user's own, not shared", "HERS/history.db",
       [](const Board& b) {
         fs::create_directory(b.path("HERS"));
         fs::permissions(b.path("HERS"), fs::perms(0755));
         ::chown(b.path("HERS").c_str(), kStranger, kStranger);
       },
       "refusing a database in a directory owned by another user, who could plant its journal",
       false},
      {"a second name for the database", "HOME/history.db",
       [](const Board& b) {
         b.dir.write("HOME/history.db", "");
         fs::create_hard_link(b.path("HOME/history.db"), b.path("HOME/other.db"));
       },
       "refusing a database that has another name (a hard link)", false},
      {"the sysop's own directory", "HOME/history.db", nullptr, ""},
      {"through the sysop's own link to his directory", "LINKED/history.db",
       [](const Board& b) { fs::create_symlink("HOME", b.path("LINKED")); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    fs::permissions(board.dir.path(), fs::perms(0755));
    board.dir.write("HOME/precious", "");
    fs::create_directory(board.path("SH"));
    fs::create_directory(board.path("OPEN"));
    ::chmod(board.path("SH").c_str(), 01777);
    ::chmod(board.path("OPEN").c_str(), 0777);
    if (c.plant) c.plant(board);
    const std::vector<std::string> before = namesBelow(board.dir.path());
    const BinaryRun run = runBinary(board.dir.path(), {"--history", c.database});
    EXPECT_TRUE(board.bulletinsWritten());
    if (c.reason.empty()) {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(Database(board.path(c.database)).rows("SELECT log_name FROM day"),
                std::vector<std::string>{"SYSOP.LOG"});
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "kestramo: recording the history: " + c.database + " (" +
                              board.path(c.database) + "): " + c.reason + "\n");
    EXPECT_EQ(namesBelow(board.dir.path()), before);
    EXPECT_EQ(fs::file_size(board.path("HOME/precious")), 0u);
    // The reports refuse it with the same reason, where it is one for a
    // reader too.
    const BinaryRun report =
        runProgram(KESTRAMO_HISTORY_BINARY, board.dir.path(), {c.database, "--csv"});
    if (fs::exists(fs::symlink_status(board.path(c.database))) && c.forReaders) {
      EXPECT_EQ(report.status, 1);
      EXPECT_EQ(report.errors, "kestramo-history: " + c.database + ": " + c.reason + "\n");
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
