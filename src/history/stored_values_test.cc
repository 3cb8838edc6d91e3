// Hostile values planted in a store's rows, each refused by every report
// with one line naming the day, and nothing written; the store fuzz
// target's seeds and findings replayed.
#include "history/stored_values.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "checks_store.h"
#include "history/history_command.h"
#include "history/history_schema.h"
#include "platform/memory/memory_platform.h"
#include "test_support.h"

namespace kestramo {
namespace {

// Two good days; each case then changes one value.
void makeStore(const std::string& path, const std::string& change) {
  // The ASSERT leaves only this function, not the test that called it. The file is closed again
  // before a report opens it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The schema's own CHECK constraints are switched off, or SQLite would refuse some of the
  // planted values before a report could see them. The change comes last in the text, so it finds
  // the good rows in place. The launches of 20 December, 16777215, are the largest count that
  // passes.
  const std::string sql =
      historySchema() +
      "PRAGMA user_version = 2; PRAGMA ignore_check_constraints = ON;"
      "INSERT INTO day VALUES ('2026-12-19', 'SYSOP1.LOG', 40, 1, '2026-12-20');"
      "INSERT INTO day VALUES ('2026-12-20', 'SYSOP.LOG', 30, 0, '2026-12-20');"
      "INSERT INTO door_day VALUES ('2026-12-19', 'A.BAT', 'Alpha', 7);"
      "INSERT INTO door_day VALUES ('2026-12-20', 'A.BAT', 'Alpha', 16777215);"
      "INSERT INTO hour_day VALUES ('2026-12-19', 23, 7);"
      "INSERT INTO hour_day VALUES ('2026-12-20', 0, 5);" +
      change;
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message != nullptr ? message : "");
  // SQLite allocates the message only on an error; freeing the null left by a success does
  // nothing.
  sqlite3_free(message);
  sqlite3_close(db);
}

// output joins the screen's text with any bulletin written, so one comparison with the empty
// string covers both.
struct Report {
  int status;
  std::string output;
  std::string errors;
};

// Runs the reports in-process against a store on the real disk, while the board's files, the
// screen and the diagnostics live in memory. Each call makes a new platform, so nothing written by
// one report can be seen by the next.
Report report(const std::string& store, const std::vector<std::string>& options) {
  MemoryPlatform platform;
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT",
                         "T\r\nS\r\nL\r\nD.ANS\r\nT.ANS\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"
                         "A,Alpha\r\n");
  std::vector<std::string> arguments = {store};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const int status = runHistoryReports(arguments, platform);
  std::string output = platform.screenOutput.output;
  // The path is the D.ANS of the --door-bulletin option, taken from the working directory set
  // above. A report that writes no bulletin leaves the file absent and adds nothing here.
  for (const char* bulletin : {"/bbs/D.ANS"}) {
    if (platform.files.exists(bulletin)) output += platform.files.contents(bulletin);
  }
  return {status, output, platform.diagnostics};
}

TEST(StoredValues, EveryReportRefusesWhatNoRunCouldHaveStored) {
  // Each case breaks one rule, and the reason shows which check meets it first. Moving a day to
  // 2026-02-30 also leaves its door and hour rows without a day, yet the refusal names the day,
  // because the days are checked before those rows. The recorded_on case changes both days and is
  // told for the earlier one. The last case adds 99 doors to the A.BAT already there, which makes
  // 100.
  const struct {
    const char* planted;
    const char* reason;  // after "kestramo-history: STORE: "
  } cases[] = {
      // Counts past a day's range, as the reports once summed them.
      {"UPDATE door_day SET launches = 3074457345618258602 WHERE date = '2026-12-19'",
       "2026-12-19: the launches of A.BAT is \"3074457345618258602\", not a count from 0 to "
       "16777215"},
      {"UPDATE door_day SET launches = -9223372036854775808 WHERE date = '2026-12-20'",
       "2026-12-20: the launches of A.BAT is \"-9223372036854775808\", not a count from 0 to "
       "16777215"},
      {"UPDATE door_day SET launches = 16777216 WHERE date = '2026-12-20'",
       "2026-12-20: the launches of A.BAT is \"16777216\", not a count from 0 to 16777215"},
      {"UPDATE hour_day SET launches = 2.5 WHERE date = '2026-12-19'",
       "2026-12-19: the launches of hour 23 is \"2.5\", not a count from 0 to 16777215"},
      {"UPDATE day SET lines_read = 'many' WHERE date = '2026-12-19'",
       "2026-12-19: lines_read is \"many\", not a count from 0 to 16777215"},
      {"UPDATE day SET unshown = -1 WHERE date = '2026-12-20'",
       "2026-12-20: unshown is \"-1\", not a count from 0 to 16777215"},
      {"UPDATE hour_day SET hour = 24 WHERE date = '2026-12-19'",
       "2026-12-19: an hour is \"24\", not a count from 0 to 23"},
      // Dates: the form, the calendar, a markup, a number.
      {"UPDATE day SET date = '2026-02-30' WHERE date = '2026-12-19'",
       "a day recorded as \"2026-02-30\""},
      {"UPDATE day SET date = '2026-12-2<script>' WHERE date = '2026-12-20'",
       "a day recorded as \"2026-12-2<script>\""},
      {"UPDATE day SET date = 20261219 WHERE date = '2026-12-19'",
       "a day recorded as \"20261219\""},
      {"UPDATE day SET recorded_on = '2026-12-32'",
       "2026-12-19: recorded_on is \"2026-12-32\", not a date"},
      // Texts that are not a board's, rows without their day, too many doors.
      {"UPDATE door_day SET display_name = CAST(X'41FF42' AS TEXT) WHERE date = '2026-12-19'",
       "2026-12-19: the display name of A.BAT is not text of a board's name"},
      {"UPDATE door_day SET program = X'412E424154' WHERE date = '2026-12-20'",
       "2026-12-20: a door's program name is not text of a board's name"},
      {"INSERT INTO hour_day VALUES ('2026-12-18', 3, 1)",
       "2026-12-18: hour rows of a day not recorded"},
      {"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 99) "
       "INSERT INTO door_day SELECT '2026-12-20', 'D' || k || '.BAT', 'D', 1 FROM n",
       "2026-12-20: more than 99 doors"},
  };
  test_support::ScratchDirectory scratch;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    // Each case gets a store of its own, so no planted value carries over into the next.
    const std::string store = scratch.path() + "/store" + std::to_string(++number) + ".db";
    makeStore(store, std::string(c.planted) + ";");
    const std::string line = "kestramo-history: " + store + ": " + c.reason + "\n";
    // The same line is expected from all four forms of report, since the store is refused before
    // any of them produces output.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--html"},
                                                    {"--csv"},
                                                    {"--json"},
                                                    {"--door-bulletin", "D.ANS", "--days", "7"}}) {
      SCOPED_TRACE(options.front());
      const Report refused = report(store, options);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.output, "");
      // shownSafely writes the bytes outside printable ASCII as \xNN.
      EXPECT_EQ(refused.errors, line);
    }
  }
}

// The other side of the refusals: values at the edge of the rules must pass and come out right.
// Control characters and markup are valid UTF-8, so the check lets them through and each report
// has to write them in its own way.
TEST(StoredValues, TheLargestCountsOfAGoodStoreAreShownAsTheyAre) {
  test_support::ScratchDirectory scratch;
  const std::string store = scratch.path() + "/good.db";
  makeStore(store, "UPDATE door_day SET display_name = 'Tab\tand ' || char(127) || ' <b>';");
  const Report page = report(store, {"--html"});
  EXPECT_EQ(page.status, 0) << page.errors;
  // The sum of A.BAT's launches over both days, 7 + 16777215, which is above the limit of a single
  // count.
  EXPECT_NE(page.output.find("<td class=\"n\">16777222</td>"), std::string::npos);
  // The page shows the tab and the delete character as visible symbols and escapes the markup.
  EXPECT_NE(page.output.find("Tab&#x2409;and &#x2421; &lt;b&gt;"), std::string::npos);
  const Report csv = report(store, {"--csv"});
  EXPECT_EQ(csv.status, 0) << csv.errors;
  // The CSV keeps the same name byte for byte, with the tab and the delete character as they are.
  EXPECT_NE(csv.output.find("2026-12-20,door,A.BAT,Tab\tand \x7f <b>,,16777215,\r\n"),
            std::string::npos);
}

// The good dates sit on the edges: a leap day in an ordinary leap year and in a century divisible
// by 400, the first and last year, the end of a 30-day month.
TEST(StoredValues, CalendarDatesAndUtf8) {
  for (const char* good : {"2024-02-29", "2000-02-29", "0000-01-01", "9999-12-31", "2026-04-30"})
    EXPECT_TRUE(isCalendarDate(good)) << good;
  // Besides impossible days and months, these cover a missing digit, other separators, a trailing
  // space and a sign where a digit belongs.
  for (const char* bad : {"2026-02-29", "1900-02-29", "2026-04-31", "2026-00-10", "2026-13-01",
                          "2026-01-00", "2026-1-01", "2026/01/01", "2026-01-01 ", "+026-01-01", ""})
    EXPECT_FALSE(isCalendarDate(bad)) << bad;
  // F4 8F BF BF is U+10FFFF, the last code allowed.
  for (const char* good : {"", "plain", "\u263a", "\xf4\x8f\xbf\xbf", "\x01\x7f"})
    EXPECT_TRUE(isUtf8(good)) << good;
  // In turn: a stray continuation byte, a lead that is always overlong, an overlong three-byte
  // form, a surrogate, a code past U+10FFFF, a sequence cut short and a byte that is never a lead.
  for (const char* bad :
       {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x98", "\xff"})
    EXPECT_FALSE(isUtf8(bad)) << test_support::quoted(bad);
}

TEST(StoredValues, FuzzSeedsAndFindingsKeepTheProperty) {
  std::size_t seeds = 0;
  for (const auto& input : test_support::fuzzInputs("store", seeds)) {
    // The check returns text when something is wrong, so an empty string is the pass.
    EXPECT_EQ(fuzz::checkStoreReports(input.bytes), "") << input.path;
  }
  // Without this, an input directory that was not found would leave the loop empty and the test
  // green.
  EXPECT_GT(seeds, 0u);
}

}  // namespace
}  // namespace kestramo
