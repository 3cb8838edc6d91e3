#include "run/run_statistics.h"

#include <gtest/gtest.h>

#include "platform/memory_platform.h"

namespace kestramo {
namespace {

TEST(DayCount, ArgumentCountsEarlierDays) {
  const struct {
    const char* argument;
    float days;
  } cases[] = {
      {"", 7},      {"0", 7},    {"-2", 7},    {"ABC", 7},    {"1", 2},   {"5", 6},     {"6", 7},
      {"7", 7},     {"99", 7},   {"2.5", 3.5}, {"0.5", 1.5},  {"3X", 4},  {"   3", 4},  {"0 2", 3},
      {"1E400", 7}, {"1.5%", 7}, {"1E39", 7},  {"2 DAYS", 3}, {"&H2", 3}, {"1e-30", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dayCountFor(c.argument), c.days) << '"' << c.argument << '"';
}

// Even on a terminal a quiet run sends nothing to standard output, not the
// clearing of the screen; its files, status and failure line are a loud
// run's.
TEST(QuietRun, WritesNothingOnTheTerminalAndTheSameElsewhere) {
  const struct {
    const char* name;
    bool configured;
  } cases[] = {{"whole run", true}, {"failed run", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform runs[2];
    for (MemoryPlatform& platform : runs) {
      platform.screenOutput.terminal = true;
      platform.files.setWorkingDirectory("/bbs");
      if (c.configured) {
        platform.files.addFile(
            "/bbs/KESTRAMO.DAT",
            "T\r\nS\r\nL\r\nD.ANS\r\nT.ANS\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"
            "A,Alpha\r\n");
        platform.files.addFile("/bbs/L/SYSOP.LOG", "door A.BAT at 10:00\r\n");
      }
    }
    RunOptions quiet;
    quiet.quiet = true;
    EXPECT_EQ(runStatistics(runs[1], quiet), runStatistics(runs[0]));
    EXPECT_NE(runs[0].screenOutput.output, "");
    EXPECT_EQ(runs[1].screenOutput.output, "");
    EXPECT_EQ(runs[1].diagnostics, runs[0].diagnostics);
    EXPECT_EQ(runs[1].diagnostics.empty(), c.configured);
    EXPECT_EQ(runs[1].files.paths(), runs[0].files.paths());
    for (const std::string& path : runs[0].files.paths())
      EXPECT_EQ(runs[1].files.contents(path), runs[0].files.contents(path)) << path;
  }
}

}  // namespace
}  // namespace kestramo
