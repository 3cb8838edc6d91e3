// The built program run as a sysop runs it, with standard output redirected
// to a file: the transcript and the bulletins byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

// The failure is told in two places: standard error gets the path and the system's reason,
// standard output gets the banner, a bell and the Critical Error line. Status 1 stands for a run
// that started and failed.
TEST(Binary, MissingConfigurationEndsAfterTheBanner) {
  ScratchDirectory board;
  const BinaryRun run = runBinary(board.path(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestramo: reading the configuration: KESTRAMO.DAT (" + board.path() +
                            "/KESTRAMO.DAT): No such file or directory (Critical Error 53)\n");
  // The bell is a literal of its own because a hex escape takes in the hex digits that follow it,
  // and C is one: "\x07C" would be the single byte 0x7C.
  EXPECT_EQ(run.output, bannerTranscript() +
                            "\x07"
                            "Critical Error: KESTRAMO.DAT Not Found...Aborting\r\n");
  EXPECT_EQ(board.list(), std::vector<std::string>{});
}

// The directory has no KESTRAMO.DAT, so a run that went looking for it would end with status 1 as
// in the test above. Status 0 shows that the request is answered first.
TEST(Binary, InformationRequestsTouchNoFile) {
  ScratchDirectory board;
  for (const char* request : {"--help", "-h", "/?", "--version"}) {
    SCOPED_TRACE(request);
    const BinaryRun run = runBinary(board.path(), {request});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("kestramo"), std::string::npos);
    EXPECT_EQ(run.output.find("Critical Error"), std::string::npos);
  }
  EXPECT_EQ(board.list(), std::vector<std::string>{});
}

// A mistyped option must not cost the sysop a night's bulletins: the run
// never starts, and the shell learns why.
TEST(Binary, RefusedOptionsTouchNoFile) {
  // The last case puts a valid argument first, so it also shows that a refusal further along still
  // stops the run.
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--verbose"}, "kestramo: unknown option '--verbose' (try 'kestramo --help')\n"},
      {{"-v"}, "kestramo: unknown option '-v' (try 'kestramo --help')\n"},
      {{"--days=3"}, "kestramo: unknown option '--days=3' (try 'kestramo --help')\n"},
      {{"-n", "3"}, "kestramo: unknown option '-n' (try 'kestramo --help')\n"},
      {{"1", "--json"}, "kestramo: option '--json' needs a file name (try 'kestramo --help')\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    ScratchDirectory board;
    // The board is complete on purpose: a run that did start would leave bulletins behind, while
    // an empty directory could not tell the two apart.
    board.write("KESTRAMO.DAT", boardConfiguration() + "A,Alpha\r\n");
    board.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    // The drive setting is one the program complains about. The exact comparison of the errors
    // below thus shows that a bad option is refused before the setting is mentioned.
    const BinaryRun run =
        runBinary(board.path(), c.arguments, {.environment = {"KESTRAMO_DRIVE_D=dos/d"}});
    // Status 2 marks a refused command line, apart from the 1 of a run that failed.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(board.list(), (std::vector<std::string>{"KESTRAMO.DAT", "LOGS"}));
  }
}

// A nightly job that speaks only when something went wrong.
TEST(Binary, QuietRunKeepsItsFilesStatusAndFailureLine) {
  ScratchDirectory board;
  board.write("KESTRAMO.DAT", boardConfiguration() + "A,Alpha\r\n");
  board.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
  // The run without the option sets the standard: its T.ANS is what the quiet runs must reproduce.
  const BinaryRun loud = runBinary(board.path(), {"1"});
  ASSERT_EQ(loud.status, 0);
  const std::string times = board.read("T.ANS");
  for (const char* quiet : {"--quiet", "-q"}) {
    SCOPED_TRACE(quiet);
    // Without this the file of the previous run would satisfy the comparison even if the quiet run
    // wrote nothing.
    std::filesystem::remove(board.path() + "/T.ANS");
    const BinaryRun run = runBinary(board.path(), {quiet, "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(board.read("T.ANS"), times);
  }
  ScratchDirectory empty;
  // Quiet silences standard output, the banner and the Critical Error line included, but the line
  // on standard error and the status stay.
  const BinaryRun failed = runBinary(empty.path(), {"-q"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output, "");
  EXPECT_EQ(failed.errors, "kestramo: reading the configuration: KESTRAMO.DAT (" + empty.path() +
                               "/KESTRAMO.DAT): No such file or directory (Critical Error 53)\n");
}

TEST(Binary, WholeRunWritesBothBulletins) {
  ScratchDirectory board;
  // The colour numbers return as codes in the rows checked below: 9 for labels gives |9, 8 for
  // brackets |8, 15 for counts |15 and 12 for bars |12.
  board.write("KESTRAMO.DAT",
              crlfLines({"Night Owl Board", "Door Report", "logs", "display\\doors.ans",
                         "display\\times.ans", "11 ; first title", "10 ; second title",
                         "15 ; period line", "9 ; labels", "8 ; brackets", "15 ; counts",
                         "12 ; bars", "STARMRCH,Star Merchant", "DICE.EXE,Tavern Dice"}));
  // One launch for each door, in hours 00 and 20, so every count that is not zero is 1 and draws a
  // bar of full length.
  board.write("logs/sysop.log",
              crlfLines({"   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 12:05 am",
                         "   Opened door C:\\DOORS\\DICE.EXE 1 on 03-13-1996 at 08:40 pm"}));
  // Puts the display directory in place before the run. The listing at the end shows that this
  // file is left alone.
  board.write("display/keep", "");
  // The day is taken on both sides of the run, as midnight may pass in between; the bulletin may
  // carry either date.
  const std::string before = todayText();
  // A text without a number means all seven days.
  const BinaryRun run = runBinary(board.path(), {"abc"});
  const std::string after = todayText();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  // The file on disk is sysop.log in small letters, so this also checks that names are matched
  // without regard to case.
  EXPECT_NE(run.output.find("Processing: logs\\SYSOP.LOG  \x1d... Processing Completed ...\r\n"),
            std::string::npos)
      << run.output;
  // Day 0 is SYSOP.LOG, so SYSOP6.LOG is the seventh log: reaching it proves the seven days, and a
  // missing log does not end the run.
  EXPECT_NE(run.output.find("logs\\SYSOP6.LOG Not Found... Resuming\r\n"), std::string::npos);
  EXPECT_NE(run.output.find("Creating Door Usage Bulletin: display\\doors.ans\r\n"),
            std::string::npos);
  const std::string times = board.read("display/times.ans");
  const std::string period = "|15Last 7 Days as of ";
  EXPECT_TRUE(times.find(period + before) != std::string::npos ||
              times.find(period + after) != std::string::npos);
  // "|900:00" is the code |9 followed by 00:00. The hour's count equals the top count, 1, so the
  // bar has its full 32 blocks.
  EXPECT_NE(times.find("|900:00-00:59 |8(|151|8)" + blanks(8) + "|12" + bytes(32, 254) + "\r\n"),
            std::string::npos);
  const std::string doors = board.read("display/doors.ans");
  // Codes take up no columns, so the row is 11 + 12 + 3 + 9 + 43 = 78 wide and fits an 80-column
  // screen.
  EXPECT_NE(doors.find("|9Tavern Dice" + blanks(12) + "|8(|151|8)" + blanks(9) + "|12" +
                       bytes(43, 254) + "\r\n"),
            std::string::npos);
  // The exact listing also catches a temporary file left behind.
  EXPECT_EQ(board.list("display"), (std::vector<std::string>{"doors.ans", "keep", "times.ans"}));
}

// The status, as a shell reports it, of a run of program whose standard
// output or standard error is a pipe that nobody reads any more (a reader
// that quit early); the other one goes to /dev/null.
int runIntoClosedPipes(const std::string& program, const std::string& directory,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, bool closedOutput,
                       bool closedErrors) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointer arrays are built before the fork, so the child has nothing to allocate between
  // fork and exec.
  const std::vector<char*> argv = execWords(words);
  std::vector<std::string> variables = childEnvironment(environment);
  const std::vector<char*> envp = execWords(variables);
  // The read end is closed before the fork, so neither process holds a reader and the program's
  // first write to the pipe already fails.
  int pipe[2];
  // No shell status is -1, so a failure here shows up as a mismatch in the caller.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
  ::close(pipe[0]);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  // An ignored signal stays ignored across exec. SIGPIPE is therefore set back to its default, or
  // a test runner that ignores it would hide the very death this looks for.
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // 126 and 127 tell a failed preparation and a failed exec apart from the 0 and 1 the tests
    // expect.
    if (::chdir(directory.c_str()) != 0) _exit(126);
    if (::dup2(closedOutput ? pipe[1] : nowhere, STDOUT_FILENO) < 0) _exit(126);
    if (::dup2(closedErrors ? pipe[1] : nowhere, STDERR_FILENO) < 0) _exit(126);
    ::alarm(120);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves the parent's copied stdio buffers unflushed, so
    // no test output appears twice.
    _exit(127);
  }
  ::close(pipe[1]);
  ::close(nowhere);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // SIGPIPE is signal 13 and gives 128 + 13 = 141; the alarm, which outlives the exec, would end a
  // hung program with 128 + 14 = 142.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Nobody listening is no reason to stop early: the bulletins are still
// written and the status still tells how the run went, never SIGPIPE's 141.
TEST(Binary, ClosedPipesEndTheRunWithItsOwnStatus) {
  if (binaryIsWrapped()) GTEST_SKIP() << "a wrapper reports on the closed pipes itself";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    bool configured, closedOutput, closedErrors;
    // A lost transcript leaves the status at 0, since the bulletins are the result; help has
    // nothing but its output, so losing that gives 1.
    int status;
  } cases[] = {
      {"whole run", {"1"}, {}, true, true, true, 0},
      // The complaint about a drive setting comes before anything else.
      {"bad drive setting, seven days", {}, {"KESTRAMO_DRIVE_D=dos/d"}, true, false, true, 0},
      {"bad drive setting, two arguments",
       {"1", "2"},
       {"KESTRAMO_DRIVE_D=dos/d"},
       true,
       true,
       true,
       0},
      {"Critical Error", {}, {}, false, false, true, 1},
      {"Critical Error, both closed", {"6"}, {}, false, true, true, 1},
      {"help", {"--help"}, {}, false, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory board;
    if (c.configured) {
      board.write("KESTRAMO.DAT", boardConfiguration() + "A,Alpha\r\n");
      board.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    }
    EXPECT_EQ(runIntoClosedPipes(KESTRAMO_BINARY, board.path(), c.arguments, c.environment,
                                 c.closedOutput, c.closedErrors),
              c.status);
    // The same flag that set up the board says what to expect: both bulletins with a
    // configuration, neither without.
    EXPECT_EQ(board.exists("T.ANS"), c.configured);
    EXPECT_EQ(board.exists("D.ANS"), c.configured);
  }
  // The viewer's output that nobody reads is a failed write, told by its status.
  ScratchDirectory shelf;
  shelf.write("B.ANS", "|14two\r\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"B.ANS"}, {"--html", "B.ANS"}, {"--help"}}) {
    // With both closed, the complaint about the failed write has no reader either, and the status
    // alone must tell.
    for (const bool closedErrors : {false, true}) {
      SCOPED_TRACE("kestramo-view " + arguments.front() + (closedErrors ? ", both closed" : ""));
      EXPECT_EQ(
          runIntoClosedPipes(KESTRAMO_VIEW_BINARY, shelf.path(), arguments, {}, true, closedErrors),
          1);
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
