// How a whole run ends for each kind of trouble: the console's message byte
// for byte, the diagnostic line on standard error, and what happens to the
// bulletins.
#include <gtest/gtest.h>

#include "run/run_statistics.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

// The door listing the console prints when KESTRAMO.DAT reads through without a door record. Tests
// that fail after the configuration expect it right after the banner, so its presence in a
// transcript also shows that the settings were accepted.
const std::string kNoDoors =
    bytes(77, 205) + "\r\n" + bytes(77, 205) + "\r\n\r\nTotal Number of Doors:  0 \r\n\r\n";

struct Board {
  MemoryPlatform platform;
  Board() { platform.files.setWorkingDirectory("/bbs"); }
  void config(const std::string& contents) {
    platform.files.addFile("/bbs/KESTRAMO.DAT", contents);
  }
  // After a Critical Error the exit status is 1.
  std::string run(int status = 1) {
    // EXPECT and not ASSERT: a fatal GoogleTest assertion returns from the function without a
    // value, which does not compile in one that returns a string. The transcript is therefore
    // returned even after a wrong status.
    EXPECT_EQ(runInMemory(platform), status);
    // Checked here so that each ending reached through this helper, failed or not, must have
    // closed its files.
    EXPECT_EQ(platform.files.openHandles(), 0);
    return platform.screenOutput.output;
  }
};

// These runs stop while the configuration is being read, so the transcript is the banner and the
// message with no door listing between them.
TEST(RunFailures, ConfigurationTrouble) {
  const struct {
    const char* name;
    // False leaves KESTRAMO.DAT out altogether, which is a different failure from a file with no
    // bytes: Critical Error 53 against 62.
    bool exists;
    std::string contents;
    // The literals break off after \x07 because a hex escape takes as many hex digits as follow,
    // and the C of "Critical" is one.
    std::string message;
    std::string diagnostic;
  } cases[] = {
      {"missing", false, "",
       "\x07"
       "Critical Error: KESTRAMO.DAT Not Found...Aborting\r\n",
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): No such file or "
       "directory (Critical Error 53)\n"},
      {"empty", true, "",
       "\x07"
       "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting\r\n",
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): the file ends "
       "after 0 of the 12 settings (Critical Error 62)\n"},
      {"a setting short", true, crlfLines({"T", "S", "L", "D", "T", "1", "2", "3", "4", "5", "6"}),
       "\x07"
       "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting\r\n",
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): the file ends "
       "after 11 of the 12 settings (Critical Error 62)\n"},
      // Every field moves on by one, and the last record loses its name.
      {"comment line at the top", true,
       "# doors of the board\r\n" + boardConfiguration() + "A,Alpha\r\nB,Beta\r\n",
       "\x07"
       "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting\r\n",
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): the file ends "
       "inside door record 3 (line 15) (Critical Error 62)\n"},
      {"final empty line", true, boardConfiguration() + "A,Alpha\r\n\r\n",
       "\x07"
       "Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting\r\n",
       "kestramo: reading the configuration: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): the file ends "
       "inside door record 2 (line 14) (Critical Error 62)\n"},
      {"100 doors", true, boardConfiguration() + doorRecords(100),
       "\r\n\x07"
       "Critical Error  9  has occurred...Aborting\r\n",
       "kestramo: reading the configuration at line 112: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): more "
       "than 99 door records (Critical Error 9)\n"},
      {"colour beyond the double range", true, crlfLines({"T", "S", "L", "D", "T", "1E999"}),
       "\r\n\x07"
       "Critical Error  6  has occurred...Aborting\r\n",
       "kestramo: reading the configuration at line 6: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): a number "
       "beyond the board's range (Critical Error 6)\n"},
      // The line ends inside quotes are lines of the file too, paired as
      // everywhere: CR LF is one, CR CR two.
      {"colour after a title over three lines", true,
       "\"Night\r\nOwl\r\rBoard\"\r\n" + crlfLines({"S", "L", "D", "T", "1E999"}),
       "\r\n\x07"
       "Critical Error  6  has occurred...Aborting\r\n",
       "kestramo: reading the configuration at line 9: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): a number "
       "beyond the board's range (Critical Error 6)\n"},
      {"door name too long", true, boardConfiguration() + "A,Alpha\r\nB," + std::string(40000, 'b'),
       "\r\n\x07"
       "Critical Error  5  has occurred...Aborting\r\n",
       "kestramo: reading the configuration at line 14: KESTRAMO.DAT (/bbs/KESTRAMO.DAT): a field "
       "longer than 32766 bytes (Critical Error 5)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    if (c.exists) board.config(c.contents);
    // The whole transcript is compared, so a stray line before or after the message fails the case
    // too.
    EXPECT_EQ(board.run(), bannerTranscript() + c.message);
    EXPECT_EQ(board.platform.diagnostics, c.diagnostic);
  }
}

TEST(RunFailures, LogDirectoryTroubleNamesTheLogAndTouchesNoBulletin) {
  const struct {
    // The two names fail at different points. C:\NOWHERE is turned into a host path and not found
    // there (Critical Error 76), while LOGS+ is refused for its character (64), so its diagnostic
    // carries no host path.
    const char* logDirectory;
    std::string message;
    std::string diagnostic;
  } cases[] = {
      // The file name pushes the blinking text onto the next line.
      {"C:\\NOWHERE",
       "Critical Error: C:\\NOWHERE\\SYSOP.LOG\r\n"
       "This File Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: opening the day log: C:\\NOWHERE\\SYSOP.LOG (/NOWHERE): No such file or "
       "directory (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical "
       "Error 76)\n"},
      {"LOGS+",
       "Critical Error: LOGS+\\SYSOP.LOG\r\n"
       "This File Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: opening the day log: LOGS+\\SYSOP.LOG: the character + in a name (Critical "
       "Error 64)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logDirectory);
    Board board;
    board.config(boardConfiguration(c.logDirectory));
    // Neither case names this directory. It is there so that LOGS+ has a near namesake, and the
    // refusal cannot be put down to a board without logs.
    board.platform.files.addDirectory("/bbs/LOGS");
    // One bulletin exists beforehand and the other does not, so the checks below cover both halves
    // of leaving bulletins alone: the old one keeps its bytes, and no new one appears.
    board.platform.files.addFile("/bbs/T.ANS", "old");
    EXPECT_EQ(board.run(), bannerTranscript() + kNoDoors + "\r\n\x07" + c.message);
    EXPECT_EQ(board.platform.diagnostics, c.diagnostic);
    EXPECT_EQ(board.platform.files.contents("/bbs/T.ANS"), "old");
    EXPECT_FALSE(board.platform.files.exists("/bbs/D.ANS"));
  }
}

// A board's C:\\ names meet the host's root while no drive is mapped; the
// hint says so only then, and only for a name on C: that was not found.
TEST(RunFailures, AHintWhereDriveCLeads) {
  // The first two cases expect the hint, one of them with a lower-case drive letter. The other two
  // each take away one condition: a mapped drive, even though it is D: and C: still leads to the
  // root, or a name without a drive.
  const struct {
    const char* logDirectory;
    char mapped;  // a drive letter mapped to /dos, or 0
    std::string diagnostic;
  } cases[] = {
      {"c:\\nowhere", 0,
       "kestramo: opening the day log: c:\\nowhere\\SYSOP.LOG (/nowhere): No such file or "
       "directory (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical "
       "Error 76)\n"},
      {"C:\\EMPTY", 0,
       "kestramo: reading the day logs: C:\\EMPTY\\ (/EMPTY): none of SYSOP.LOG to SYSOP6.LOG "
       "exists (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical Error: "
       "No Data Found)\n"},
      {"C:\\NOWHERE", 'D',
       "kestramo: opening the day log: C:\\NOWHERE\\SYSOP.LOG (/NOWHERE): No such file or "
       "directory (Critical Error 76)\n"},
      {"NOWHERE", 0,
       "kestramo: opening the day log: NOWHERE\\SYSOP.LOG (/bbs/NOWHERE): No such file or "
       "directory (Critical Error 76)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logDirectory);
    Board board;
    board.config(boardConfiguration(c.logDirectory));
    // With this directory present, C:\EMPTY gets past the opening of the day log and fails later,
    // when no log is found in it. That covers the hint in the second message that can carry it.
    board.platform.files.addDirectory("/EMPTY");
    board.platform.files.addDirectory("/dos");
    if (c.mapped != 0) board.platform.files.mapDrive(c.mapped, "/dos");
    // The transcript is not compared here, since the hint belongs to the diagnostic line; the
    // helper still checks the status and the open handles.
    board.run();
    EXPECT_EQ(board.platform.diagnostics, c.diagnostic);
  }
}

// The longest log directory a field can hold leaves no room for the day
// log's name: the general message, and a diagnostic line that blames the
// directory, not a line of some file.
TEST(RunFailures, ALogDirectoryTooLongForTheDayLogsName) {
  Board board;
  // 32766 bytes is the longest field the configuration accepts, so reading it succeeds. Adding
  // \SYSOP.LOG, 10 bytes more, makes 32776, which is over the 32767 a name may have.
  board.config(boardConfiguration(std::string(32766, 'A')));
  EXPECT_EQ(board.run(), bannerTranscript() + kNoDoors +
                             "\r\n\x07"
                             "Critical Error  5  has occurred...Aborting\r\n");
  EXPECT_EQ(board.platform.diagnostics,
            "kestramo: opening the day log: KESTRAMO.DAT: the log directory makes a day log name "
            "longer than 32767 bytes (Critical Error 5)\n");
}

TEST(RunFailures, NoDataWhenEveryLogIsMissing) {
  Board board;
  // A day count of 1 looks for two logs, SYSOP.LOG and SYSOP1.LOG, hence the two "Not Found" lines
  // below.
  board.platform.arguments = "1";
  board.config(boardConfiguration());
  // The directory has to exist: without it the run would end at opening the day log with Critical
  // Error 76 and never reach the search for data.
  board.platform.files.addDirectory("/bbs/LOGS");
  board.platform.files.addFile("/bbs/T.ANS", "old time");
  EXPECT_EQ(board.run(), bannerTranscript() + kNoDoors +
                             "LOGS\\SYSOP.LOG Not Found... Resuming\r\n"
                             "LOGS\\SYSOP1.LOG Not Found... Resuming\r\n"
                             "\r\n\x07"
                             "Critical Error: No Data Found to Process...Aborting\r\n");
  EXPECT_EQ(board.platform.diagnostics,
            "kestramo: reading the day logs: LOGS\\ (/bbs/LOGS): none of SYSOP.LOG to SYSOP1.LOG "
            "exists (Critical Error: No Data Found)\n");
  EXPECT_EQ(board.platform.files.contents("/bbs/T.ANS"), "old time");
  EXPECT_FALSE(board.platform.files.exists("/bbs/D.ANS"));
}

// The logs are processed first, then the time bulletin is created, then the door bulletin. A bad
// time bulletin name therefore ends the run before the door bulletin is tried, and a bad door
// bulletin name shows after the "Creating Time Usage Bulletin" line.
TEST(RunFailures, BulletinTrouble) {
  const std::string processed = "Processing: LOGS\\SYSOP.LOG  \x1d... Processing Completed ...\r\n";
  const struct {
    const char* name;
    std::string doorBulletin;
    std::string timeBulletin;
    // Whether a line break follows the file name depends on the name's length. The text before it
    // has 16 characters and the text after it 52: D+.ANS makes 74 in all and stays on one line,
    // DOORBULLETIN.ANS makes 84 and is broken after the name.
    std::string message;
    // Bytes that are not plain text are spelled out here, 0xE9 as the four characters \xE9, while
    // the console message keeps the raw byte.
    std::string diagnostic;
  } cases[] = {
      {"missing bulletin directory", "D.ANS", "C:\\NOWHERE\\T.ANS",
       "\r\n\r\n\x07"
       "Critical Error: C:\\NOWHERE\\T.ANS\r\nThis File Cannot Be "
       "Created...Check Paths...Aborting\r\n",
       "kestramo: creating the time usage bulletin: C:\\NOWHERE\\T.ANS (/NOWHERE): No such file "
       "or directory (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical "
       "Error 76)\n"},
      {"missing door bulletin directory", "C:\\NOWHERE\\D.ANS", "T.ANS",
       "\r\nCreating Time Usage Bulletin: T.ANS\r\n\r\n\x07"
       "Critical Error: C:\\NOWHERE\\D.ANS\r\nThis File Cannot Be "
       "Created...Check Paths...Aborting\r\n",
       "kestramo: creating the door usage bulletin: C:\\NOWHERE\\D.ANS (/NOWHERE): No such file "
       "or directory (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical "
       "Error 76)\n"},
      {"empty bulletin name", "D.ANS", "",
       "\r\n\r\n\x07"
       "Critical Error  52  has occurred...Aborting\r\n",
       "kestramo: creating the time usage bulletin: \"\": an empty file name (Critical Error "
       "52)\n"},
      {"bad door bulletin name", "D+.ANS", "T.ANS",
       "\r\nCreating Time Usage Bulletin: T.ANS\r\n\r\n\x07"
       "Critical Error: D+.ANSThis File "
       "Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: creating the door usage bulletin: D+.ANS: the character + in a name (Critical "
       "Error 64)\n"},
      {"door bulletin's name part too long", "DOORBULLETIN.ANS", "T.ANS",
       "\r\nCreating Time Usage Bulletin: T.ANS\r\n\r\n\x07"
       "Critical Error: DOORBULLETIN.ANS\r\nThis File "
       "Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: creating the door usage bulletin: DOORBULLETIN.ANS: a name part longer than 8 "
       "characters (Critical Error 64)\n"},
      {"missing directory with a byte above 127", "D.ANS", "N\xe9\\T.ANS",
       "\r\n\r\n\x07"
       "Critical Error: N\xe9\\T.ANSThis File "
       "Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: creating the time usage bulletin: N\\xE9\\T.ANS (/bbs/N\\xE9): No such file or "
       "directory (Critical Error 76)\n"},
      // A name cannot send controls to the terminal through the diagnostic line.
      {"escape byte in a name", "D.ANS", "T\x1b[2J.ANS",
       "\r\n\r\n\x07"
       "Critical Error: T\x1b[2J.ANSThis File "
       "Cannot Be Created...Check Paths...Aborting\r\n",
       "kestramo: creating the time usage bulletin: T\\x1B[2J.ANS: the character \\x1B in a name "
       "(Critical Error 64)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.platform.arguments = "0.5";  // 1.5 days: two logs
    board.config(boardConfiguration("LOGS", c.doorBulletin, c.timeBulletin));
    // Empty logs are enough: they exist, so the run does not end for want of data, and with
    // nothing to count it still goes on to the bulletins.
    board.platform.files.addFile("/bbs/LOGS/SYSOP.LOG", "");
    board.platform.files.addFile("/bbs/LOGS/SYSOP1.LOG", "");
    EXPECT_EQ(board.run(),
              bannerTranscript() + kNoDoors + processed +
                  "Processing: LOGS\\SYSOP1.LOG  \x1d... Processing Completed ...\r\n" + c.message);
    EXPECT_EQ(board.platform.diagnostics, c.diagnostic);
  }
}

// Each way of reading the logs counts the failing line within its own log.
TEST(RunFailures, EveryAnalysisNamesTheFailingLine) {
  std::string plain;
  // Each line is 45 bytes with its line end, so the 9000 lines make a log of 405,000 bytes.
  for (int i = 0; i < 9000; ++i) plain += "   Opened door C:\\DOORS\\A.BAT 1 at 10:00 pm\r\n";
  for (const RunOptions& options :
       {fastReading(AnalysisThreads{}), fastReading(AnalysisThreads{2, 3, 64 * 1024 + 1, 1}),
        referenceReading()}) {
    Board board;
    board.platform.arguments = "1";
    board.config(boardConfiguration() + "A,Alpha\r\n");
    board.platform.files.addFile("/bbs/LOGS/SYSOP.LOG", plain);
    board.platform.files.addFile("/bbs/LOGS/SYSOP1.LOG", plain + std::string(33000, 'x') + plain);
    // Called directly because the board's own helper takes no options.
    EXPECT_EQ(runStatistics(board.platform, options), 1);
    EXPECT_EQ(board.platform.diagnostics,
              "kestramo: reading day log LOGS\\SYSOP1.LOG at line 9001: LOGS\\SYSOP1.LOG "
              "(/bbs/LOGS/SYSOP1.LOG): a line longer than 32766 bytes (Critical Error 5)\n");
  }
}

TEST(RunFailures, FullDiskLeavesThePreviousBulletinsIntact) {
  // Shared by the measuring run and the limited ones, so that the sizes taken from the first hold
  // for the others.
  auto prepare = [](Board& board) {
    board.platform.arguments = "0";
    board.config(boardConfiguration() + "A,Alpha\r\n");
    board.platform.files.addFile("/bbs/LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
  };
  Board unlimited;
  prepare(unlimited);
  unlimited.run(0);
  const std::string timeBulletin = unlimited.platform.files.contents("/bbs/T.ANS");
  const long long timeSize = static_cast<long long>(timeBulletin.size());
  const long long doorSize =
      static_cast<long long>(unlimited.platform.files.contents("/bbs/D.ANS").size());
  // These two bounds keep the list of spaces below meaningful: 0, 100 and 512 must be too small
  // for the time bulletin, and half a door bulletin must be a real part of one.
  ASSERT_GT(timeSize, 1000);
  ASSERT_GT(doorSize, 500);

  // The first four stop in the time bulletin, the fourth one byte short of its size. The last has
  // room for it and half of the door bulletin: with sizes of 3000 and 1000, that would be 3500
  // bytes.
  for (long long space : {0LL, 100LL, 512LL, timeSize - 1, timeSize + doorSize / 2}) {
    SCOPED_TRACE(space);
    Board board;
    prepare(board);
    board.platform.files.addFile("/bbs/T.ANS", "old time bulletin");
    board.platform.files.addFile("/bbs/D.ANS", "old door bulletin");
    board.platform.files.setDiskSpace(space);
    const std::string output = board.run();
    // Searched for and not compared whole, because what the console shows before the message
    // depends on which bulletin met the full disk.
    EXPECT_NE(output.find("\r\n\x07"
                          "Critical Error  61  has occurred...Aborting\r\n"),
              std::string::npos)
        << output;
    const std::string time = board.platform.files.contents("/bbs/T.ANS");
    // True for the last space alone: the time bulletin was already replaced when the door bulletin
    // failed, and it is not rolled back.
    EXPECT_EQ(time, space > timeSize ? timeBulletin : "old time bulletin");
    EXPECT_EQ(board.platform.diagnostics,
              space > timeSize
                  ? "kestramo: writing the door usage bulletin: D.ANS (/bbs/D.ANS): No "
                    "space left on device (Critical Error 61)\n"
                  : "kestramo: writing the time usage bulletin: T.ANS (/bbs/T.ANS): No "
                    "space left on device (Critical Error 61)\n");
    // None of the spaces holds both bulletins, so the old door bulletin must survive in each case.
    EXPECT_EQ(board.platform.files.contents("/bbs/D.ANS"), "old door bulletin");
    // A write that failed halfway must not leave its temporary file under any path.
    for (const std::string& path : board.platform.files.paths()) {
      EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
