/*
 * Pins down parseCommandLine, usageText and versionText from the outside: arguments go in as a
 * list of strings, and the resulting request, settings, paths and complaint are compared with
 * literal expectations. Tables of rows are run in a loop, under a trace that helps to tell which
 * row failed. Complaints are compared whole, so a change of wording must be made here too.
 * KESTRAMO_HISTORY and KESTRAMO_IMPORT change what is expected, so the same source serves builds
 * with and without these features.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace kestramo {
namespace {

using Request = CommandLine::Request;

// The arguments left over are joined with one blank between them: "2" and "DAYS" give "2 DAYS",
// and an empty first argument still leaves its blank, as in " 3". A leading minus alone makes no
// option, so "-3", "-.5" and "-" are day texts. "/?" asks for help when it is the whole remaining
// text, as after "-q", but not in "3 /?". Help wins over version in either order.
TEST(CommandLineTest, OptionsAreTakenOutAndTheRestIsTheDayCountText) {
  // Rows are filled by position, so their values must follow the order of these fields; swapping
  // jsonFile and historyFile would still compile.
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    bool quiet;
    std::string jsonFile;
    std::string historyFile;
    std::string dayText;
  };
  const Case cases[] = {
      {{}, Request::kRun, false, "", "", ""},
      {{"6"}, Request::kRun, false, "", "", "6"},
      {{"-3"}, Request::kRun, false, "", "", "-3"},
      {{"2.5"}, Request::kRun, false, "", "", "2.5"},
      {{"ABC"}, Request::kRun, false, "", "", "ABC"},
      {{"2", "DAYS"}, Request::kRun, false, "", "", "2 DAYS"},
      {{"", "3"}, Request::kRun, false, "", "", " 3"},
      {{"-"}, Request::kRun, false, "", "", "-"},
      {{"-.5"}, Request::kRun, false, "", "", "-.5"},
      {{"/? 3"}, Request::kRun, false, "", "", "/? 3"},
      {{"3", "/?"}, Request::kRun, false, "", "", "3 /?"},
      {{"-q", "3"}, Request::kRun, true, "", "", "3"},
      {{"2", "--quiet", "DAYS"}, Request::kRun, true, "", "", "2 DAYS"},
      {{"--json", "c.json", "1"}, Request::kRun, false, "c.json", "", "1"},
      {{"--json=c.json"}, Request::kRun, false, "c.json", "", ""},
      {{"--json=a=b"}, Request::kRun, false, "a=b", "", ""},
      {{"--history", "h.db", "--json", "-"}, Request::kRun, false, "-", "h.db", ""},
      {{"--history=h.db", "-q"}, Request::kRun, true, "", "h.db", ""},
      {{"--help"}, Request::kHelp, false, "", "", ""},
      {{"-h", "3"}, Request::kHelp, false, "", "", "3"},
      {{"/?"}, Request::kHelp, false, "", "", "/?"},
      {{"-q", "/?"}, Request::kHelp, true, "", "", "/?"},
      {{"--version"}, Request::kVersion, false, "", "", ""},
      {{"--version", "--help"}, Request::kHelp, false, "", "", ""},
      {{"--help", "--version"}, Request::kHelp, false, "", "", ""},
  };
  for (const Case& c : cases) {
    // Brackets keep the argument boundaries visible: the single argument "/? 3" shows as [/? 3],
    // while two arguments would show as [/?][3].
    std::ostringstream trace;
    for (const std::string& argument : c.arguments) trace << '[' << argument << ']';
    SCOPED_TRACE(trace.str());
    const CommandLine line = parseCommandLine(c.arguments);
    // The switch is read here as a plain expression, so a build without SQLite must define it as 0
    // rather than leave it undefined.
    if (!KESTRAMO_HISTORY && !c.historyFile.empty()) {
      // A build without SQLite refuses the option (see the refusals below).
      EXPECT_NE(line.complaint, "");
      continue;
    }
    EXPECT_EQ(line.complaint, "");
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.jsonFile, c.jsonFile);
    EXPECT_EQ(line.historyFile, c.historyFile);
    EXPECT_EQ(line.dayText, c.dayText);
  }
}

// Options are matched whole and by case: "-qh" is not split into "-q" and "-h", and "--HELP" is
// not "--help". An unknown option is refused even after "--help". "--history" does not swallow a
// following "-q" as its file name, although "--json" accepts a lone "-" in the test above.
TEST(CommandLineTest, WhatIsNotAnOptionOfOursIsRefusedByName) {
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } cases[] = {
      {{"--verbose"}, "kestramo: unknown option '--verbose' (try 'kestramo --help')"},
      {{"-v"}, "kestramo: unknown option '-v' (try 'kestramo --help')"},
      {{"--days=3"}, "kestramo: unknown option '--days=3' (try 'kestramo --help')"},
      {{"-n", "3"}, "kestramo: unknown option '-n' (try 'kestramo --help')"},
      {{"3", "-Q"}, "kestramo: unknown option '-Q' (try 'kestramo --help')"},
      {{"--HELP"}, "kestramo: unknown option '--HELP' (try 'kestramo --help')"},
      {{"-help"}, "kestramo: unknown option '-help' (try 'kestramo --help')"},
      {{"-qh"}, "kestramo: unknown option '-qh' (try 'kestramo --help')"},
      {{"--"}, "kestramo: unknown option '--' (try 'kestramo --help')"},
      {{"--help", "--bogus"}, "kestramo: unknown option '--bogus' (try 'kestramo --help')"},
      {{"--json"}, "kestramo: option '--json' needs a file name (try 'kestramo --help')"},
      {{"--json="}, "kestramo: option '--json' needs a file name (try 'kestramo --help')"},
      {{"--json", ""}, "kestramo: option '--json' needs a file name (try 'kestramo --help')"},
      {{"--history", "-q"},
       "kestramo: option '--history' needs a file name (try 'kestramo --help')"},
      {{"--quiet=yes"}, "kestramo: option '--quiet' takes no value (try 'kestramo --help')"},
  };
  if (!KESTRAMO_HISTORY) {
    // The table's row of "--history" followed by "-q" is checked in this build too, so a missing
    // file name must be reported ahead of the missing SQLite.
    EXPECT_EQ(parseCommandLine({{"--history", "h.db", "3"}}).complaint,
              "kestramo: option '--history' is not in this build, which has no SQLite (try "
              "'kestramo --help')");
  }
  for (const auto& c : cases) {
    // front() needs at least one argument in the row; rows that begin with the same argument share
    // this trace.
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(parseCommandLine(c.arguments).complaint, c.complaint);
  }
}

// With --import the other arguments are paths, blanks and all, and there
// is no day count; the import writes the history alone.
TEST(CommandLineTest, AnImportTakesItsPathsAndNeedsTheHistoryAlone) {
  if (!KESTRAMO_IMPORT) {
    EXPECT_EQ(parseCommandLine({{"--history", "h.db", "--import", "OLD"}}).complaint,
              "kestramo: option '--import' is not in this build, which has no archive library "
              "(try 'kestramo --help')");
    return;
  }
  // "OLD LOGS" stands ahead of "--import" and still counts as a path, so the role of a loose
  // argument depends on the whole line. The date after "=" stays in the path text at this stage.
  const CommandLine line =
      parseCommandLine({{"OLD LOGS", "--history", "h.db", "-q", "--import", "B.ZIP=03-14-1996"}});
  // "--history" must be accepted here, so a build with the import needs the history as well.
  EXPECT_EQ(line.complaint, "");
  EXPECT_TRUE(line.import);
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.importPaths, (std::vector<std::string>{"OLD LOGS", "B.ZIP=03-14-1996"}));
  EXPECT_EQ(line.dayText, "");
  EXPECT_TRUE(parseCommandLine({{"--history", "h.db", "3"}}).importPaths.empty());
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } cases[] = {
      {{"--import", "OLD"}, "kestramo: option '--import' needs '--history FILE'"},
      {{"--history", "h.db", "--json", "c.json", "--import", "OLD"},
       "kestramo: option '--import' does not go with '--json'"},
      {{"--history", "h.db", "--import"},
       "kestramo: option '--import' needs a day log, directory or archive"},
      {{"--import=OLD"}, "kestramo: option '--import' takes no value"},
  };
  for (const auto& c : cases) {
    // Two rows begin with "--history", so the complaint, which differs in each row, serves as the
    // trace.
    SCOPED_TRACE(c.complaint);
    EXPECT_EQ(parseCommandLine(c.arguments).complaint, c.complaint + " (try 'kestramo --help')");
  }
  EXPECT_EQ(parseCommandLine({{"--import", "--help"}}).request, Request::kHelp);
}

#if KESTRAMO_HISTORY
constexpr char kHistoryHelp[] =
    "      --history FILE    record each day log read in the history database FILE\n"
    "                        (SQLite)\n";
#else
constexpr char kHistoryHelp[] =
    "      --history FILE    not in this build, which has no SQLite: refused\n";
#endif

// Rows are searched for as substrings, so their order in the help is not checked. getline drops
// the line end, so a line of exactly 80 bytes passes and one of 81 fails.
TEST(CommandLineTest, HelpListsEveryOptionWithinEightyColumns) {
  const std::string help = usageText();
  for (const char* row : {
           "  -h, --help            show this help and exit\n",
           "      --version         show the version and exit\n",
           "  -q, --quiet           write nothing on standard output; a failure still gives\n"
           "                        its one line on standard error\n",
           "      --json FILE       also write the run's counts as JSON to FILE\n",
           kHistoryHelp,
           "  /?                    the same as --help\n",
       }) {
    EXPECT_NE(help.find(row), std::string::npos) << row;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(versionText(), std::string("kestramo ") + KESTRAMO_VERSION + "\n");
}

}  // namespace
}  // namespace kestramo
