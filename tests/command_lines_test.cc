// The one option grammar of kestramo and kestramo-history, through the
// built programs: each mistake refused by both with exit status 2, in the
// same words, touching nothing; and a value after "=" the same as one in
// the next argument, for every option that takes one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

// Checks command-line handling by running the real programs from two tables of argument lists. The
// first test starts kestramo or kestramo-history in an empty directory for each row and compares
// the exit status, both output streams and the directory listing; expectedLine builds the exact
// error text it compares with. The second test keeps one board directory for its whole table,
// because its first row records the history database that the later rows read. There each row runs
// twice, once per spelling of its values, and the files written are compared.
std::string expectedLine(const std::string& program, const std::string& words,
                         const std::string& option) {
  std::string line = words;
  // Only the first % is replaced, and each row's words must hold one: without it find gives npos
  // and replace throws std::out_of_range. With "option '%' needs a number" and --days,
  // kestramo-history must print "kestramo-history: option '--days' needs a number (try
  // 'kestramo-history --help')".
  line.replace(line.find('%'), 1, option);
  return program + ": " + line + " (try '" + program + " --help')\n";
}

TEST(CommandLines, BothProgramsRefuseTheSameMistakesInTheSameWords) {
  struct Side {
    std::vector<std::string> arguments;  // none: the mistake cannot be made
    // Not always the argument as typed: an unknown option is quoted with its value (--days=3), a
    // known one without it (--history= is reported as --history). For a repeat it is the later
    // spelling, so -q followed by --quiet names --quiet.
    std::string option;                  // what takes the place of % in the words
  };
  const struct {
    const char* mistake;
    Side kestramo;
    Side history;
    // Held once per row, outside Side, so the two programs cannot be given different wording.
    std::string words;
  } rows[] = {
      {"an unknown option",
       {{"--verbose"}, "--verbose"},
       {{"h.db", "--verbose"}, "--verbose"},
       "unknown option '%'"},
      {"an unknown option with a value",
       {{"--days=3"}, "--days=3"},
       {{"h.db", "--csv", "--quiet=1"}, "--quiet=1"},
       "unknown option '%'"},
      {"an unknown letter",
       {{"6", "-v"}, "-v"},
       {{"h.db", "--csv", "-q"}, "-q"},
       "unknown option '%'"},
      {"a lone --", {{"--"}, "--"}, {{"h.db", "--"}, "--"}, "unknown option '%'"},
      {"a mistake after --help",
       {{"--help", "--bogus"}, "--bogus"},
       {{"--help", "--bogus"}, "--bogus"},
       "unknown option '%'"},
      {"a file name missing at the end",
       {{"6", "--json"}, "--json"},
       {{"h.db", "--door-bulletin"}, "--door-bulletin"},
       "option '%' needs a file name"},
      {"an empty file name after =",
       {{"--history="}, "--history"},
       {{"h.db", "--time-bulletin=", "--days", "7"}, "--time-bulletin"},
       "option '%' needs a file name"},
      {"an empty file name as the next argument",
       {{"--json", "", "6"}, "--json"},
       {{"h.db", "--csv", ""}, "--csv"},
       "option '%' needs a file name"},
      {"an option where the file name should be",
       {{"--history", "-q"}, "--history"},
       {{"h.db", "--door-bulletin", "--days", "7"}, "--door-bulletin"},
       "option '%' needs a file name"},
      {"a number missing",
       {},
       {{"h.db", "--csv", "--days"}, "--days"},
       "option '%' needs a number"},
      {"a value for an option that takes none",
       {{"--quiet=yes"}, "--quiet"},
       {{"h.db", "--csv", "--help=me"}, "--help"},
       "option '%' takes no value"},
      {"an option given twice, in both forms",
       {{"--json", "a.json", "--json=b.json"}, "--json"},
       {{"h.db", "--csv", "--days", "7", "--days=30"}, "--days"},
       "option '%' given twice"},
      {"an option given twice, short and long",
       {{"-q", "3", "--quiet"}, "--quiet"},
       {{"h.db", "-h", "--help"}, "--help"},
       "option '%' given twice"},
      {"a request given twice",
       {{"--version", "--version"}, "--version"},
       {{"--version", "--version"}, "--version"},
       "option '%' given twice"},
  };
  for (const auto& row : rows) {
    for (const bool history : {false, true}) {
      const Side& side = history ? row.history : row.kestramo;
      // An empty list marks a mistake this program has no option for; running it would test a call
      // without arguments instead.
      if (side.arguments.empty()) continue;
      const std::string program = history ? "kestramo-history" : "kestramo";
      SCOPED_TRACE(program + ": " + row.mistake);
      // New for each run, so the listing below must be empty. The h.db named in the history rows
      // therefore does not exist, and the mistake has to be reported before the database is looked
      // for or created.
      ScratchDirectory directory;
      const BinaryRun run =
          history ? runProgram(KESTRAMO_HISTORY_BINARY, directory.path(), side.arguments)
                  : runBinary(directory.path(), side.arguments);
      EXPECT_EQ(run.status, 2);
      // The whole stream is compared, so a second message or a missing line end fails too.
      EXPECT_EQ(run.errors, expectedLine(program, row.words, side.option));
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(directory.list(), std::vector<std::string>{});
    }
  }
}

// Each option that takes a value, given as --opt=value and as --opt value:
// the same files, byte for byte. A table or the page without its file
// goes to standard output, the same bytes again.
TEST(CommandLines, AValueAfterAnEqualsSignIsTheNextArgumentsValue) {
  // Taken before the first run, so that the check at the end can tell whether midnight passed in
  // between.
  const std::string today = todayText();
  ScratchDirectory board;
  board.write("KESTRAMO.DAT", boardConfiguration() + doorRecords(3));
  board.write("LOGS/SYSOP.LOG",
              crlfLines({"   Opened door D1.BAT at 09:10", "   Opened door D2.BAT at 13:40",
                         "   Opened door D2.BAT at 23:05"}));
  // The day count 1 in the first row takes in this log as well as SYSOP.LOG.
  board.write("LOGS/SYSOP1.LOG", crlfLines({"   Opened door D3.BAT at 00:30"}));
  const struct {
    // Picks the program. The kestramo row must stay first, since it creates the h.db that the
    // history rows open.
    bool history;
    std::vector<std::string> joined;
    std::vector<std::string> spaced;
    // Names relative to the board directory. D.ANS and T.ANS come from the board's configuration,
    // not from an option.
    std::vector<std::string> files;  // what both write
    // Here a table option may stand without a file name, even with --days right after it. Left
    // empty where there is no such form.
    std::vector<std::string> piped;  // the same to standard output, if it may go there
  } rows[] = {
      {false,
       {"--history=h.db", "--json=c.json", "1"},
       {"--history", "h.db", "--json", "c.json", "1"},
       {"c.json", "D.ANS", "T.ANS"},
       {}},
      {true,
       {"h.db", "--days=2", "--door-bulletin=M.ANS", "--time-bulletin=N.ANS"},
       {"h.db", "--days", "2", "--door-bulletin", "M.ANS", "--time-bulletin", "N.ANS"},
       {"M.ANS", "N.ANS"},
       {}},
      {true,
       {"h.db", "--csv=t.csv", "--days=1"},
       {"h.db", "--csv", "t.csv", "--days", "1"},
       {"t.csv"},
       {"h.db", "--csv", "--days", "1"}},
      {true,
       {"h.db", "--json=t.json"},
       {"h.db", "--json", "t.json"},
       {"t.json"},
       {"h.db", "--json"}},
      {true,
       {"h.db", "--html=p.html"},
       {"h.db", "--html", "p.html"},
       {"p.html"},
       {"h.db", "--html"}},
  };
  for (const auto& row : rows) {
    // The second word is an option in each row, while the first may be just h.db, so it tells the
    // rows apart.
    SCOPED_TRACE(row.joined[1]);
    const auto run = [&](const std::vector<std::string>& arguments) {
      const BinaryRun night = row.history
                                  ? runProgram(KESTRAMO_HISTORY_BINARY, board.path(), arguments)
                                  : runBinary(board.path(), arguments);
      EXPECT_EQ(night.status, 0) << night.errors;
      std::vector<std::string> written;
      // Read straight after the run, because the next run writes to the same names.
      for (const std::string& file : row.files) written.push_back(board.read(file));
      return std::make_pair(written, night.output);
    };
    const auto joined = run(row.joined);
    const auto spaced = run(row.spaced);
    EXPECT_EQ(joined.first, spaced.first);
    if (!row.piped.empty()) {
      // Always kestramo-history: only its rows fill piped.
      const BinaryRun piped = runProgram(KESTRAMO_HISTORY_BINARY, board.path(), row.piped);
      EXPECT_EQ(piped.status, 0) << piped.errors;
      // Standard output carries a single table or page, so a row with piped must list that file
      // first in files.
      EXPECT_EQ(piped.output, spaced.first.front());
    }
  }
  if (todayText() != today) GTEST_SKIP() << "the date changed during the test";
}

}  // namespace
}  // namespace kestramo::test_support
