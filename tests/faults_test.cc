// Faults of the host and bad input, each through the real binary where this
// host can produce the fault, in memory where it cannot. For every one: the
// transcript's end as the failure handlers give it, and what became of the
// bulletins: each is the previous file byte for byte or a complete new one,
// and no temporary file (".NAME.xxxxxx" beside the target) is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

// The texts that stand for earlier bulletins do not begin with either title below, so a file left
// alone cannot pass for a new one, nor a new one for the old.
const std::string kOldTime = "old time bulletin\r\n";
const std::string kOldDoor = "old door bulletin\r\n";
const std::string kTimeTitle = blanks(22) + "|14Door Execution Time Statistics for\r\n";
const std::string kDoorTitle = blanks(27) + "|14Door Usage Statistics for\r\n";
// The literal is broken after the bell byte because C is a hexadecimal digit: written in one
// piece, \x07 and the C of Critical would be read as a single escape.
const std::string kInvalid =
    "\x07"
    "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting\r\n";
// Every run reads the seven days; only SYSOP.LOG exists.
const std::string kProcessed =
    "Processing: LOGS\\SYSOP.LOG  \x1d... Processing Completed ...\r\n" +
    crlfLines({"LOGS\\SYSOP1.LOG Not Found... Resuming", "LOGS\\SYSOP2.LOG Not Found... Resuming",
               "LOGS\\SYSOP3.LOG Not Found... Resuming", "LOGS\\SYSOP4.LOG Not Found... Resuming",
               "LOGS\\SYSOP5.LOG Not Found... Resuming", "LOGS\\SYSOP6.LOG Not Found... Resuming"});
// The beginning of the line for SYSOP.LOG, for runs that fail while reading it. What general()
// returns starts with a line end, so the failure closes this unfinished line.
const std::string kProcessing = "Processing: LOGS\\SYSOP.LOG  ";
const std::string kBothMade =
    "\r\nCreating Time Usage Bulletin: T.ANS\r\nCreating Door Usage Bulletin: D.ANS\r\n";
// The transcript of a run whose door bulletin could not be opened: the time bulletin is announced
// and made, and the failure comes before the door bulletin's line is printed. A failure during
// writing comes after that line, as the full disk test shows.
const std::string kTimeMade = "\r\nCreating Time Usage Bulletin: T.ANS\r\n";

// The transcript's closing lines for a failure known only by its number: general(75) gives a line
// end, the bell and "Critical Error  75  has occurred...Aborting". The literal is split after the
// bell for the same reason as in kInvalid.
std::string general(int failure) {
  return "\r\n\x07"
         "Critical Error  " +
         std::to_string(failure) + "  has occurred...Aborting\r\n";
}

// The one door record of the small boards. Its first field is what the log line "door A.BAT at
// 10:00" launches, its second the name shown in the door bulletin.
const std::string kDoorA = "A,Alpha\r\n";

// How far a run came. The time bulletin is made first, so a door bulletin without a new time
// bulletin has no value here. Only kBoth goes with exit status 0.
enum class Made { kNone, kTime, kBoth };

// Tells a complete time bulletin by three signs together: the title at the very start, exactly 31
// line ends, and an empty line at the end. A file cut short misses the count or the ending.
bool isTimeBulletin(const std::string& file) {
  std::size_t lines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos;
       at = file.find("\r\n", at + 2)) {
    ++lines;
  }
  // The size is tested before the subtraction, which would wrap around for a file shorter than
  // four bytes and make compare() throw.
  return file.rfind(kTimeTitle, 0) == 0 && lines == 31 && file.size() > 4 &&
         file.compare(file.size() - 4, 4, "\r\n\r\n") == 0;
}

// Unlike the time bulletin, this one has a line for each door, so no line count is checked here.
// The title and the closing rule with its empty line show that it was written to the end.
bool isDoorBulletin(const std::string& file) {
  const std::string end = "|12" + bytes(77, 196) + "\r\n\r\n";
  return file.rfind(kDoorTitle, 0) == 0 && file.size() > end.size() &&
         file.compare(file.size() - end.size(), end.size(), end) == 0;
}

// The bulletin is complete, or the earlier file byte for byte (or the
// directory that stood there, untouched).
void expectBulletin(const ScratchDirectory& board, const std::string& name, bool made, bool time) {
  const fs::path path = fs::path(board.path()) / name;
  // A directory in the bulletin's place must still be there and still be empty, which also shows
  // that nothing was written inside it.
  if (fs::is_directory(path)) {
    EXPECT_FALSE(made) << name;
    EXPECT_TRUE(fs::is_empty(path)) << name;
    return;
  }
  // This test must come before the read below: opening a FIFO that has no writer would block, and
  // the test would hang instead of failing.
  if (fs::is_fifo(path)) {
    EXPECT_FALSE(made) << name;
    return;
  }
  const std::string file = board.read(name);
  if (made) {
    EXPECT_TRUE(time ? isTimeBulletin(file) : isDoorBulletin(file)) << name << ":\n" << file;
  } else {
    EXPECT_EQ(file, time ? kOldTime : kOldDoor) << name;
  }
}

// Looks only into the directory it is given, not below it. A temporary file lies beside its
// target, so a test with bulletins in a subdirectory has to name that directory.
void expectNoTemporaryFile(const ScratchDirectory& board, const std::string& directory = ".") {
  for (const std::string& name : board.list(directory)) {
    EXPECT_NE(name.front(), '.') << "left behind: " << name;
  }
}

// Cuts the banner and the door list away, so that a case states only what follows. The list ends
// at the first empty line after the door total, and the 4 skips that line's two line ends. Without
// a door total the whole transcript comes back with a note in front, so the comparison fails and
// shows what was printed.
std::string afterDoorList(const std::string& transcript) {
  const std::string marker = "Total Number of Doors: ";
  std::size_t at = transcript.find(marker);
  if (at == std::string::npos) return "(no door list) " + transcript;
  at = transcript.find("\r\n\r\n", at);
  return transcript.substr(at + 4);
}

// A board with one door A, one day log and the earlier bulletins.
struct BinaryBoard {
  ScratchDirectory dir;
  // Both bulletins exist before the run, so every case can tell a replaced file from one that was
  // left alone. A case's prepare step then changes this sound board in one respect.
  BinaryBoard() {
    dir.write("KESTRAMO.DAT", boardConfiguration() + kDoorA);
    dir.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    dir.write("T.ANS", kOldTime);
    dir.write("D.ANS", kOldDoor);
  }
  std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }
  // The file has to go first, since a directory cannot be created under a name that a file still
  // holds.
  void replaceWithDirectory(const std::string& relative) const {
    fs::remove(path(relative));
    fs::create_directory(path(relative));
  }
};

// One fault and all that must follow from it. runCase() makes a new board for each case, so the
// cases do not depend on their order.
struct FaultCase {
  const char* name;
  std::function<void(BinaryBoard&)> prepare;
  // The transcript after the door list, or after the banner when the
  // configuration itself fails.
  bool configurationFails;
  // An empty text here is a mark for LongLinesAndStrayBytesInLogs, which then checks the end of
  // the transcript instead of calling runCase().
  std::string expected;
  // Decides three checks at once: the exit status, and for each bulletin whether it must be new or
  // the old one.
  Made made;
  // Standard error: the diagnostic line of a Critical Error, with @ for the
  // board's directory; nothing after a run that wrote both bulletins.
  std::string errors = "";
};

// Replaces each @ by the directory, which is known only once the board exists. The search starts
// over from the front after every replacement, so the directory's own name must not contain an @,
// or the loop would not end.
std::string withBoard(std::string text, const std::string& directory) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, directory);
  return text;
}

// Prepares a fresh board, runs the real binary in it and compares status, both outputs and both
// bulletins. A run that made only the time bulletin still has to end with status 1.
void runCase(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  BinaryBoard board;
  c.prepare(board);
  const BinaryRun run = runBinary(board.dir.path(), {});
  EXPECT_EQ(run.status, c.made == Made::kBoth ? 0 : 1);
  EXPECT_EQ(run.errors, withBoard(c.errors, board.dir.path()));
  // A configuration that cannot be read ends the run before any door list is printed, so there is
  // no list to cut away and the transcript is compared from the banner on.
  if (c.configurationFails) {
    EXPECT_EQ(run.output, bannerTranscript() + c.expected);
  } else {
    EXPECT_EQ(afterDoorList(run.output), c.expected);
  }
  // The new time bulletin stays even when the door bulletin fails after it: with kTime, T.ANS must
  // be complete and D.ANS must be the old file.
  expectBulletin(board.dir, "T.ANS", c.made != Made::kNone, true);
  expectBulletin(board.dir, "D.ANS", c.made == Made::kBoth, false);
  expectNoTemporaryFile(board.dir);
}

// A fault of the time bulletin leaves both old files, a fault of the door bulletin only its own.
// The read-only cases run as root too, because the refusal expected there rests on the file's
// permission bits and not on a denied open.
TEST(Faults, BulletinsThatCannotBeReplaced) {
  const FaultCase cases[] = {
      {"time bulletin read-only", [](BinaryBoard& b) { chmod(b.path("T.ANS").c_str(), 0444); },
       false, kProcessed + "\r\n" + general(75), Made::kNone,
       "kestramo: creating the time usage bulletin: T.ANS (@/T.ANS): the file is read-only (no "
       "write permission bit is set) (Critical Error 75)\n"},
      {"door bulletin read-only", [](BinaryBoard& b) { chmod(b.path("D.ANS").c_str(), 0444); },
       false, kProcessed + kTimeMade + general(75), Made::kTime,
       "kestramo: creating the door usage bulletin: D.ANS (@/D.ANS): the file is read-only (no "
       "write permission bit is set) (Critical Error 75)\n"},
      {"time bulletin is a directory", [](BinaryBoard& b) { b.replaceWithDirectory("T.ANS"); },
       false, kProcessed + "\r\n" + general(75), Made::kNone,
       "kestramo: creating the time usage bulletin: T.ANS (@/T.ANS): Is a directory (Critical "
       "Error 75)\n"},
      {"door bulletin is a directory", [](BinaryBoard& b) { b.replaceWithDirectory("D.ANS"); },
       false, kProcessed + kTimeMade + general(75), Made::kTime,
       "kestramo: creating the door usage bulletin: D.ANS (@/D.ANS): Is a directory (Critical "
       "Error 75)\n"},
      {"time bulletin is a FIFO without a reader",
       [](BinaryBoard& b) {
         // Opening a FIFO for writing normally waits for a reader. The expected "No such device or
         // address" is what an open that does not wait reports, so a run that hangs here has lost
         // that property.
         fs::remove(b.path("T.ANS"));
         mkfifo(b.path("T.ANS").c_str(), 0644);
       },
       false, kProcessed + "\r\n" + general(75), Made::kNone,
       "kestramo: creating the time usage bulletin: T.ANS (@/T.ANS): No such device or address "
       "(Critical Error 75)\n"},
      {"bulletin on drive D:",
       [](BinaryBoard& b) {
         // The third argument is the time bulletin's name. D.ANS stays reachable but is not
         // written, since the run stops at the time bulletin before it.
         b.dir.write("KESTRAMO.DAT", boardConfiguration("LOGS", "D.ANS", "D:\\T.ANS") + kDoorA);
       },
       false, kProcessed + "\r\n" + general(68), Made::kNone,
       "kestramo: creating the time usage bulletin: D:\\T.ANS: drive D: is not mapped (Critical "
       "Error 68)\n"},
  };
  for (const FaultCase& c : cases) runCase(c);
}

TEST(Faults, DayLogsThatCannotBeRead) {
  // Logs are read before either bulletin is opened, so every case here leaves both old files. A
  // missing directory is fatal with failure 76, while a log missing from an existing directory is
  // only reported as Not Found, as kProcessed shows for six of the seven days.
  const FaultCase cases[] = {
      {"log is a directory", [](BinaryBoard& b) { b.replaceWithDirectory("LOGS/SYSOP.LOG"); },
       false, general(75), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): Is a directory "
       "(Critical Error 75)\n"},
      {"log is a FIFO without a writer",
       [](BinaryBoard& b) {
         // A blocking open for reading would wait here for a writer. The run has to notice the
         // kind of the file and refuse it instead.
         fs::remove(b.path("LOGS/SYSOP.LOG"));
         mkfifo(b.path("LOGS/SYSOP.LOG").c_str(), 0644);
       },
       false, general(75), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): a FIFO, not a regular "
       "file (Critical Error 75)\n"},
      {"log directory missing",
       [](BinaryBoard& b) { b.dir.write("KESTRAMO.DAT", boardConfiguration("MISSING") + kDoorA); },
       false,
       "\r\n\x07"
       "Critical Error: MISSING\\SYSOP.LOG\r\n"
       "This File Cannot Be Created...Check Paths...Aborting\r\n",
       Made::kNone,
       "kestramo: opening the day log: MISSING\\SYSOP.LOG (@/MISSING): No such file or directory "
       "(Critical Error 76)\n"},
      {"log directory on drive D:",
       [](BinaryBoard& b) { b.dir.write("KESTRAMO.DAT", boardConfiguration("D:\\LOGS") + kDoorA); },
       false, general(68), Made::kNone,
       "kestramo: opening the day log: D:\\LOGS\\SYSOP.LOG: drive D: is not mapped (Critical Error "
       "68)\n"},
      {"KESTRAMO.DAT is a directory",
       [](BinaryBoard& b) { b.replaceWithDirectory("KESTRAMO.DAT"); }, true, general(75),
       Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (@/KESTRAMO.DAT): Is a directory "
       "(Critical Error 75)\n"},
  };
  for (const FaultCase& c : cases) runCase(c);
}

TEST(Faults, FilesThatMayNotBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads anything; RefusalsOfTheHostInMemory covers it";
  const FaultCase cases[] = {
      {"log may not be read", [](BinaryBoard& b) { chmod(b.path("LOGS/SYSOP.LOG").c_str(), 0); },
       false, general(75), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): Permission denied "
       "(Critical Error 75)\n"},
      {"KESTRAMO.DAT may not be read",
       [](BinaryBoard& b) { chmod(b.path("KESTRAMO.DAT").c_str(), 0); }, true, general(75),
       Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (@/KESTRAMO.DAT): Permission denied "
       "(Critical Error 75)\n"},
  };
  for (const FaultCase& c : cases) runCase(c);
}

TEST(Faults, LongLinesAndStrayBytesInLogs) {
  std::string garbage;
  std::uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat after short periods; the unsigned
    // product wraps by definition.
    x = x * 1103515245u + 12345u;
    garbage += static_cast<char>(x >> 24);
  }
  // Makes a prepare step out of a log's contents. The inner lambda holds its own copy, since it is
  // called long after this call's argument is gone.
  auto log = [](std::string contents) {
    return [contents](BinaryBoard& b) { b.dir.write("LOGS/SYSOP.LOG", contents); };
  };
  // This line is 19 bytes long, which is the 19 subtracted from 32766 in the first case below.
  const std::string doorLine = "door A.BAT at 10:00";
  // Zero bytes are dropped; nothing after the byte 26 is read.
  static const char kStray[] =
      "do\0or A.BAT at 1\0"
      "0:00\r\n\x1a"
      "door A.BAT at 11:00\r\n";
  // The length is passed because the text holds zero bytes, at which a plain conversion from a C
  // string would stop; the 1 takes off the literal's own terminator. The literal is in pieces so
  // that \0 does not swallow the 0 of the hour, nor \x1a the d of door.
  const auto strayBytes = log(std::string(kStray, sizeof kStray - 1));
  // The lengths stand on both sides of the limit: 19 + 32747 = 32766 bytes pass and 32767 fail. In
  // the keyword case 32762 + 4 = 32766, so the line itself fits, but the search after the keyword
  // would start at position 32767, which gives failure 6 and not 5.
  const FaultCase cases[] = {
      {"line of 32766 bytes", log(doorLine + blanks(32766 - 19) + "\r\n"), false,
       kProcessed + kBothMade, Made::kBoth},
      {"line of 32767 bytes", log(std::string(32767, 'x') + "\r\n"), false,
       kProcessing + general(5), Made::kNone,
       "kestramo: reading day log LOGS\\SYSOP.LOG at line 1: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): a "
       "line longer than 32766 bytes (Critical Error 5)\n"},
      {"line of 100000 bytes", log(std::string(100000, 'x')), false, kProcessing + general(5),
       Made::kNone,
       "kestramo: reading day log LOGS\\SYSOP.LOG at line 1: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): a "
       "line longer than 32766 bytes (Critical Error 5)\n"},
      // The search for the doors would start past the last position a text can have.
      {"keyword at the end of a line of 32766 bytes", log(std::string(32762, 'x') + "door\r\n"),
       false, kProcessing + general(6), Made::kNone,
       "kestramo: reading day log LOGS\\SYSOP.LOG at line 1: LOGS\\SYSOP.LOG (@/LOGS/SYSOP.LOG): a "
       "search position beyond the longest line (Critical Error 6)\n"},
      {"zero bytes and byte 26", strayBytes, false, kProcessed + kBothMade, Made::kBoth},
      {"binary garbage", log(garbage), false, "", Made::kBoth},
  };
  for (const FaultCase& c : cases) {
    // For the garbage the exact transcript is not stated. It is enough that the run ends with
    // status 0, says nothing on standard error and finishes with both bulletins complete.
    if (c.expected.empty()) {
      SCOPED_TRACE(c.name);
      BinaryBoard board;
      c.prepare(board);
      const BinaryRun run = runBinary(board.dir.path(), {});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(run.output.ends_with(kBothMade)) << run.output.substr(run.output.size() - 200);
      expectBulletin(board.dir, "T.ANS", true, true);
      expectBulletin(board.dir, "D.ANS", true, false);
      continue;
    }
    runCase(c);
  }

  // Far past the blocks that the workers take, and in the second log: the
  // failing line is named by its number within its own log.
  std::string plain;
  // Each line has 19 + 40 + 2 = 61 bytes, so 20000 of them make 1,220,000 bytes in each log.
  for (int i = 0; i < 20000; ++i) plain += doorLine + blanks(40) + "\r\n";
  BinaryBoard deep;
  deep.dir.write("LOGS/SYSOP.LOG", plain);
  deep.dir.write("LOGS/SYSOP1.LOG", plain + std::string(40000, 'x') + "\r\n" + plain);
  const BinaryRun deepRun = runBinary(deep.dir.path(), {});
  EXPECT_EQ(deepRun.status, 1);
  EXPECT_TRUE(deepRun.output.ends_with(general(5)));
  EXPECT_EQ(deepRun.errors, withBoard("kestramo: reading day log LOGS\\SYSOP1.LOG at line 20001: "
                                      "LOGS\\SYSOP1.LOG (@/LOGS/SYSOP1.LOG): a line longer than "
                                      "32766 bytes (Critical Error 5)\n",
                                      deep.dir.path()));

  // runCase() does not look at the counts, so the board with the stray bytes is run once more for
  // them. The launch at 10:00, with its zero bytes dropped, counts once; the one at 11:00 lies
  // behind the byte 26 and must not count. In "|61" the 6 belongs to the code, as "|6None" shows,
  // and the 1 is the count.
  BinaryBoard stray;
  strayBytes(stray);
  runBinary(stray.dir.path(), {});
  const std::string time = stray.dir.read("T.ANS");
  EXPECT_NE(time.find("10:00-10:59 |5(|61|5) "), std::string::npos);
  EXPECT_NE(time.find("11:00-11:59 |5(|6None|5) "), std::string::npos);
}

TEST(Faults, ConfigurationShapes) {
  auto config = [](std::string contents) {
    return [contents](BinaryBoard& b) { b.dir.write("KESTRAMO.DAT", contents); };
  };
  std::string lfOnly = boardConfiguration() + kDoorA;
  // Erases only the first byte of each pair, the carriage return, and so leaves the line feed in
  // place. The loop ends when no pair is left.
  for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
  const std::string commaTitle = crlfLines({"Night Owl, the Board", "Subtitle", "LOGS", "D.ANS",
                                            "T.ANS", "1", "2", "3", "4", "5", "6", "7", "A,Alpha"});
  const auto ninetyNineDoors = config(boardConfiguration() + doorRecords(99));
  const FaultCase cases[] = {
      {"99 doors", ninetyNineDoors, false, kProcessed + kBothMade, Made::kBoth},
      {"100 doors", config(boardConfiguration() + doorRecords(100)), true, general(9), Made::kNone,
       "kestramo: reading the configuration at line 112: KESTRAMO.DAT (@/KESTRAMO.DAT): more than "
       "99 door records (Critical Error 9)\n"},
      {"LF-only line ends", config(lfOnly), false, kProcessed + kBothMade, Made::kBoth},
      {"a final empty line", config(boardConfiguration() + kDoorA + "\r\n"), true, kInvalid,
       Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (@/KESTRAMO.DAT): the file ends inside "
       "door record 2 (line 14) (Critical Error 62)\n"},
      {"a comma inside an unquoted title", config(commaTitle), true, kInvalid, Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (@/KESTRAMO.DAT): the file ends inside "
       "door record 2 (line 13) (Critical Error 62)\n"},
      {"a field of 32767 bytes", config(std::string(32767, 'x') + "\r\n"), true, general(5),
       Made::kNone,
       "kestramo: reading the configuration at line 1: KESTRAMO.DAT (@/KESTRAMO.DAT): a field "
       "longer than 32766 bytes (Critical Error 5)\n"},
  };
  for (const FaultCase& c : cases) runCase(c);

  BinaryBoard ninetyNine;
  ninetyNineDoors(ninetyNine);
  runBinary(ninetyNine.dir.path(), {});
  const std::string doorBulletin = ninetyNine.dir.read("D.ANS");
  EXPECT_NE(doorBulletin.find("|4Door 99"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = doorBulletin.find("\r\n"); at != std::string::npos;
       at = doorBulletin.find("\r\n", at + 2)) {
    ++lines;
  }
  // One line for each of the 99 doors, with 6 and 5 lines around them: 110 in all. A door dropped
  // or printed twice at the upper limit would change the sum.
  EXPECT_EQ(lines, 6u + 99u + 5u);
}

// Standard input, output and error and one more descriptor (which the
// loader needs): the board file cannot be opened, as that takes its
// directory and the file at once. Two more, and the run goes through: it
// never holds more than a directory and a file, and, while it writes the
// bulletins, the lock on their directory.
TEST(Faults, TooManyOpenFiles) {
  if (binaryIsWrapped()) GTEST_SKIP() << "the wrapper needs descriptors of its own";
#ifdef KESTRAMO_SANITIZED
  // The undefined-behaviour checker probes memory through a pipe; without a
  // spare descriptor it takes every virtual call for a bad one.
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
  // 4: no handle for KESTRAMO.DAT; 6: none for the time bulletin once the
  // pair's lock holds its file and its directory.
  for (int limit : {4, 6, 7, 8}) {
    SCOPED_TRACE(limit);
    BinaryBoard board;
    BinaryOptions options;
    options.openFileLimit = limit;
    const BinaryRun run = runBinary(board.dir.path(), {}, options);
    // The limits stand on both sides of the boundary: 4 stops at the configuration, 6 reads
    // everything and stops at the time bulletin, 7 is just enough and 8 leaves one to spare. A run
    // that came to hold one more descriptor would fail at 7.
    const bool enough = limit >= 7;
    EXPECT_EQ(run.status, enough ? 0 : 1);
    // The walk from the root finds no descriptor for the first directory;
    // the line names the file it was for.
    const std::string canonical = fs::canonical(board.dir.path()).string();
    if (enough) {
      EXPECT_TRUE(run.output.ends_with(kBothMade)) << run.output;
      EXPECT_EQ(run.errors, "");
    } else if (limit == 4) {
      EXPECT_EQ(run.output, bannerTranscript() + general(67));
      EXPECT_EQ(run.errors, "kestramo: reading the configuration: KESTRAMO.DAT (" + canonical +
                                "/KESTRAMO.DAT): Too many open files (Critical Error 67)\n");
    } else {
      // With 6 the whole reading phase succeeds, so the transcript holds the banner, the doors and
      // the logs, and only its end is compared.
      EXPECT_TRUE(run.output.ends_with(general(67))) << run.output;
      EXPECT_EQ(run.errors, "kestramo: creating the time usage bulletin: T.ANS (" + canonical +
                                "/T.ANS): Too many open files (Critical Error 67)\n");
    }
    expectBulletin(board.dir, "T.ANS", enough, true);
    expectBulletin(board.dir, "D.ANS", enough, false);
    expectNoTemporaryFile(board.dir);
  }
}

// Memory that runs out at any moment, from the loading of the program on:
// each program ends with a line that says so, or the system refuses to start
// it at all, and never aborts. The ladder climbs from a limit at which
// nothing starts until the program runs as it does without one.
TEST(Faults, OutOfMemoryAtEveryStep) {
  if (binaryIsWrapped()) GTEST_SKIP() << "the wrapper needs memory of its own";
#ifdef KESTRAMO_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit on it leaves";
#endif
  // The ladder has at most 8129 rungs, (256 - 2) MiB / 32 KiB + 1, and stops at the first one that
  // is high enough.
  constexpr long kStep = 32 * 1024;
  constexpr long kLowest = 2 * 1024 * 1024;
  constexpr long kHighest = 256 * 1024 * 1024;
  BinaryBoard board;
  const struct {
    const char* binary;
    std::vector<std::string> arguments;
    std::string outOfMemory;
  } programs[] = {
    {KESTRAMO_BINARY, {}, "kestramo: starting the run: out of memory (Critical Error 14)\n"},
    {KESTRAMO_VIEW_BINARY, {"--plain", "T.ANS"}, "kestramo-view: out of memory\n"},
#if KESTRAMO_HISTORY
    {KESTRAMO_HISTORY_BINARY,
     {"history.db", "--csv"},
     "kestramo-history: out of memory (Critical Error 14)\n"},
#endif
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.binary);
    // The yardstick for the ladder. Status and standard error are compared with this run and not
    // with 0, because a program may have an ordinary complaint here: the test writes no history.db
    // for the history program.
    const ChildEnd unlimited =
        ChildRun(program.binary, board.dir.path(), program.arguments).finish();
    ASSERT_FALSE(unlimited.signalled);
    int refused = 0;
    int told = 0;
    long limit = kLowest;
    for (; limit <= kHighest; limit += kStep) {
      SCOPED_TRACE(limit);
      // Written again on every rung, since a run that got far enough may already have replaced
      // them, and the viewer's T.ANS should be the same each time.
      board.dir.write("T.ANS", kOldTime);
      board.dir.write("D.ANS", kOldDoor);
      ChildOptions options;
      options.addressSpaceLimit = limit;
      const ChildEnd end =
          ChildRun(program.binary, board.dir.path(), program.arguments, options).finish();
      // An exception that nothing catches would end in abort(), seen here as a signal. The next
      // check looks for the message that the C++ runtime prints in that case.
      ASSERT_FALSE(end.signalled) << end.errors;
      ASSERT_EQ(end.errors.find("terminate called"), std::string::npos) << end.errors;
      // Has to come before the checks of a failed run: a program whose ordinary status is 1 would
      // otherwise be held to the out of memory line.
      if (end.number == unlimited.number && end.errors == unlimited.errors) break;
      if (end.number == 127) {
        // The system's loader could not map the program or its libraries.
        ++refused;
        continue;
      }
      ASSERT_EQ(end.number, 1) << end.errors;
      // In a run, the board's own failure with its usual line; before, or
      // in another program, the fixed line.
      if (end.errors != program.outOfMemory) {
        // Only the main program's prefix is accepted here. "kestramo-view: " does not start with
        // "kestramo: ", so the other programs pass with their fixed line alone.
        EXPECT_TRUE(end.errors.starts_with("kestramo: ") &&
                    end.errors.ends_with(": out of memory (Critical Error 14)\n"))
            << end.errors;
        EXPECT_TRUE(end.output.ends_with("Critical Error  14  has occurred...Aborting\r\n"))
            << end.output;
      }
      ++told;
    }
    // If no rung was high enough, the loop leaves limit one step above kHighest, and this fails.
    EXPECT_LE(limit, kHighest) << "never ran as without a limit";
    // These two counts keep the test from passing without having tried anything: some rungs must
    // be too low to start at all, and some must get the program to say that memory ran out.
    EXPECT_GT(refused, 0) << "the ladder must start where nothing starts";
    EXPECT_GT(told, 0);
  }
}

// What this host cannot be made to do for a test run as root, or at all:
// refusals of the in-memory host, with the same transcripts.
TEST(Faults, RefusalsOfTheHostInMemory) {
  using Files = MemoryFileSystem;
  const std::size_t configSize = (boardConfiguration() + kDoorA).size();
  const struct {
    const char* name;
    std::function<void(Files&)> prepare;
    bool configurationFails;
    std::string expected;
    Made made;
    std::string errors;
  } cases[] = {
      {"log may not be read",
       [](Files& f) { f.refuseOpen("/bbs/LOGS/SYSOP.LOG", 75, "Permission denied"); }, false,
       general(75), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (/bbs/LOGS/SYSOP.LOG): Permission denied "
       "(Critical Error 75)\n"},
      // Without a reason of the host's, the failure number in plain words.
      {"log locked by the board", [](Files& f) { f.refuseOpen("/bbs/LOGS/SYSOP.LOG", 70); }, false,
       general(70), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (/bbs/LOGS/SYSOP.LOG): the file is locked "
       "(Critical Error 70)\n"},
      {"log is a FIFO", [](Files& f) { f.addSpecial("/bbs/LOGS/SYSOP.LOG", Files::Kind::kFifo); },
       false, general(75), Made::kNone,
       "kestramo: opening the day log: LOGS\\SYSOP.LOG (/bbs/LOGS/SYSOP.LOG): not a regular file "
       "(Critical Error 75)\n"},
      {"log read refused midway", [&](Files& f) { f.failReadsAfter(configSize + 5, 75); }, false,
       kProcessing + general(75), Made::kNone,
       "kestramo: reading day log LOGS\\SYSOP.LOG at line 1: LOGS\\SYSOP.LOG "
       "(/bbs/LOGS/SYSOP.LOG): "
       "Input/output error (Critical Error 75)\n"},
      {"KESTRAMO.DAT may not be read", [](Files& f) { f.refuseOpen("/bbs/KESTRAMO.DAT", 75); },
       true, general(75), Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): access refused "
       "(Critical Error 75)\n"},
      {"no free handle at all", [](Files& f) { f.setHandleLimit(0); }, true, general(67),
       Made::kNone,
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): Too many open "
       "files (Critical Error 67)\n"},
      {"no handle for the time bulletin",
       [](Files& f) { f.refuseOpen("/bbs/T.ANS", 67, "Too many open files"); }, false,
       kProcessed + "\r\n" + general(67), Made::kNone,
       "kestramo: creating the time usage bulletin: T.ANS (/bbs/T.ANS): Too many open files "
       "(Critical Error 67)\n"},
      {"door bulletin locked", [](Files& f) { f.refuseOpen("/bbs/D.ANS", 70); }, false,
       kProcessed + kTimeMade + general(70), Made::kTime,
       "kestramo: creating the door usage bulletin: D.ANS (/bbs/D.ANS): the file is locked "
       "(Critical Error 70)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform platform;
    Files& files = platform.files;
    files.setWorkingDirectory("/bbs");
    files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration() + kDoorA);
    files.addFile("/bbs/LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    files.addFile("/bbs/T.ANS", kOldTime);
    files.addFile("/bbs/D.ANS", kOldDoor);
    // Comes after the sound files have been added, so that a case can refuse or replace one of
    // them.
    c.prepare(files);
    EXPECT_EQ(runInMemory(platform), c.made == Made::kBoth ? 0 : 1);
    EXPECT_EQ(platform.diagnostics, c.errors);
    const std::string& output = platform.screenOutput.output;
    if (c.configurationFails) {
      EXPECT_EQ(output, bannerTranscript() + c.expected);
    } else {
      EXPECT_EQ(afterDoorList(output), c.expected);
    }
    // No handle may stay open, whether the run succeeded or was refused at any point.
    EXPECT_EQ(files.openHandles(), 0);
    const std::string time = files.contents("/bbs/T.ANS");
    const std::string door = files.contents("/bbs/D.ANS");
    EXPECT_TRUE(c.made != Made::kNone ? isTimeBulletin(time) : time == kOldTime) << time;
    EXPECT_TRUE(c.made == Made::kBoth ? isDoorBulletin(door) : door == kOldDoor) << door;
    // Here the full paths are listed, so a temporary file shows itself by a dot right after a
    // slash.
    for (const std::string& path : files.paths()) {
      EXPECT_EQ(path.find("/."), std::string::npos) << "left behind: " << path;
    }
  }
}

// A tmpfs of a few pages below the bulletins: the temporary file of the time
// bulletin or of the 99-door bulletin (two pages) finds no room.
class TinyDisk {
 public:
  TinyDisk(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path);
    // A mount that fails only leaves mounted_ false. The test asks mounted() and skips, and the
    // destructor then leaves the directory alone.
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       ("size=" + size).c_str()) == 0;
  }
  ~TinyDisk() {
    // Detaching takes the mount out of the tree at once, even if something still holds a file on
    // it open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(Faults, FullDiskWhileEachBulletinIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  // Counted in pages of 4 KiB, the old bulletins take one each. With 8k nothing is left for the
  // new time bulletin. With 12k it fits into the third page and its replacement frees one, but the
  // door bulletin needs two. With 16k two are free, which is enough.
  const struct {
    const char* size;
    Made made;
    std::string tail;
    std::string errors;
  } cases[] = {
      {"8k", Made::kNone, general(61),
       "kestramo: writing the time usage bulletin: DISPLAY\\T.ANS (@/DISPLAY/T.ANS): No space "
       "left on device (Critical Error 61)\n"},
      {"12k", Made::kTime,
       "Creating Time Usage Bulletin: DISPLAY\\T.ANS\r\n"
       "Creating Door Usage Bulletin: DISPLAY\\D.ANS\r\n" +
           general(61),
       "kestramo: writing the door usage bulletin: DISPLAY\\D.ANS (@/DISPLAY/D.ANS): No space "
       "left on device (Critical Error 61)\n"},
      {"16k", Made::kBoth,
       "Creating Time Usage Bulletin: DISPLAY\\T.ANS\r\n"
       "Creating Door Usage Bulletin: DISPLAY\\D.ANS\r\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    BinaryBoard board;
    board.dir.write("KESTRAMO.DAT", boardConfiguration("LOGS", "DISPLAY\\D.ANS", "DISPLAY\\T.ANS") +
                                        doorRecords(99));
    // Declared after board and so destroyed before it: the mount is gone by the time the board's
    // own directory is cleared away.
    TinyDisk disk(board.path("DISPLAY"), c.size);
    if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    // The old bulletins must be written after the mount. Written earlier, they would lie hidden
    // beneath it, and their pages would not count against its size.
    board.dir.write("DISPLAY/T.ANS", kOldTime);
    board.dir.write("DISPLAY/D.ANS", kOldDoor);
    const BinaryRun run = runBinary(board.dir.path(), {});
    EXPECT_EQ(run.status, c.made == Made::kBoth ? 0 : 1);
    EXPECT_EQ(run.errors, withBoard(c.errors, board.dir.path()));
    EXPECT_TRUE(run.output.ends_with(c.tail)) << run.output.substr(run.output.size() - 200);
    expectBulletin(board.dir, "DISPLAY/T.ANS", c.made != Made::kNone, true);
    expectBulletin(board.dir, "DISPLAY/D.ANS", c.made == Made::kBoth, false);
    expectNoTemporaryFile(board.dir, "DISPLAY");
  }
}

// A log past 2 GiB with a launch at each end; the hole between reads as
// zero bytes, which are dropped, so the second launch is one line.
TEST(Faults, DayLogBeyondTwoGigabytes) {
#if !defined(NDEBUG) || defined(KESTRAMO_SANITIZED)
  if (std::getenv("KESTRAMO_LARGE_TESTS") == nullptr) {
    GTEST_SKIP() << "2 GiB of reading; runs in optimised builds or with KESTRAMO_LARGE_TESTS=1";
  }
#endif
  if (binaryIsWrapped()) GTEST_SKIP() << "too slow under a wrapper";
  BinaryBoard board;
  struct statvfs space {};
  ASSERT_EQ(statvfs(board.dir.path().c_str(), &space), 0);
  // The cast comes before the multiplication so that the product is formed in 64 bits, whatever
  // the width of the two fields.
  if (static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < (256ull << 20)) {
    GTEST_SKIP() << "less than 256 MiB free";
  }
  const std::string log = board.path("LOGS/SYSOP.LOG");
  const std::string last = "door A.BAT at 11:00\r\n";
  // 2147483648 + 4096: the second launch starts beyond the largest offset that a signed 32-bit
  // number can hold, 2147483647. The shift is done in off_t because the result does not fit an
  // int.
  const off_t lastAt = (off_t{1} << 31) + 4096;
  // Opened without truncating, so the launch at 10:00 that BinaryBoard wrote stays at the front.
  // The write far beyond the end then leaves the hole between the two.
  const int fd = ::open(log.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, last.data(), last.size(), lastAt), static_cast<ssize_t>(last.size()));
  struct stat st {};
  ::fstat(fd, &st);
  ::close(fd);
  // st_blocks counts units of 512 bytes, whatever the file system's block size. With a real hole
  // only a few are in use; more than 64 MiB means that the zeros were stored.
  if (st.st_blocks * 512 > (64ll << 20)) GTEST_SKIP() << "the file system has no sparse files";

  const BinaryRun run = runBinary(board.dir.path(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with(kBothMade)) << run.output;
  const std::string time = board.dir.read("T.ANS");
  EXPECT_NE(time.find("10:00-10:59 |5(|61|5) "), std::string::npos);
  // The count at 11:00 shows that the reading went on past 2 GiB, and the 2 in the door bulletin's
  // "|62" below that both launches were put down to the same door.
  EXPECT_NE(time.find("11:00-11:59 |5(|61|5) "), std::string::npos);
  EXPECT_NE(board.dir.read("D.ANS").find("|4Alpha" + blanks(18) + "|5(|62|5)"), std::string::npos);
}

}  // namespace
}  // namespace kestramo::test_support

namespace kestramo::test_support {
namespace {

TEST(Faults, NoThreadsToBeHad) {
  if (binaryIsWrapped()) GTEST_SKIP() << "the wrapper starts threads of its own";
#ifdef KESTRAMO_SANITIZED
  GTEST_SKIP() << "the leak checker needs a thread of its own";
#endif
  // Runs the example board once, with or without the limit to one thread, and adds both bulletins
  // to the transcript, so that a single comparison of the output covers all three texts.
  const auto run = [](bool singleThread) {
    ScratchDirectory board;
    fs::copy(fs::path(KESTRAMO_SOURCE_DIR) / "examples" / "board", board.path(),
             fs::copy_options::recursive);
    // Workers start only once a run has read a megabyte, so today's log is
    // made long enough to want them.
    const std::string today = board.read("LOGS/SYSOP.LOG");
    // Whole copies are added until 3 MiB are reached, well past the megabyte, and no line is cut.
    // The example's log must not be empty, or the loop would not end.
    std::string longLog;
    while (longLog.size() < 3 * 1024 * 1024) longLog += today;
    board.write("LOGS/SYSOP.LOG", longLog);
    // The limited run may be made as another user, nobody, who has to read the board and replace
    // its bulletins. The iterator does not yield the top directory itself, so that one is opened
    // up separately afterwards.
    for (const auto& entry : fs::recursive_directory_iterator(board.path())) {
      fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    }
    fs::permissions(board.path(), fs::perms::all, fs::perm_options::add);
    BinaryOptions options;
    options.singleThread = singleThread;
    BinaryRun result = runBinary(board.path(), {"6"}, options);
    result.output += board.read("BULLETIN/TIMES.ANS") + board.read("BULLETIN/DOORS.ANS");
    return result;
  };
  const BinaryRun usual = run(false);
  const BinaryRun alone = run(true);
  // Asked before any comparison: here the program could not be reached at all, which says nothing
  // about how it does without threads.
  if (alone.status == kBinaryUnreachable) {
    GTEST_SKIP() << "user nobody cannot reach " << fs::temp_directory_path()
                 << ", where the scratch directories are";
  }
  EXPECT_EQ(alone.status, 0);
  // Makes sure that the ordinary run came as far as the door bulletin. Otherwise two runs that
  // failed in the same way would pass as equal below.
  EXPECT_NE(usual.output.find("Creating Door Usage Bulletin: "), std::string::npos);
  EXPECT_EQ(alone.output, usual.output);
}

}  // namespace
}  // namespace kestramo::test_support
