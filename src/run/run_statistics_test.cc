#include "run/run_statistics.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"
#include "text/failure.h"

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

// A line's failure names its line within the log while the run's line count
// is below 2^24; from there the count no longer grows, so the line is left
// out and only the log is named.
TEST(FailureLine, NamesTheLineOnlyWhileTheLineCountIsExact) {
  class FailingReader final : public DayLogReader {
   public:
    FailingReader(LogState& state, float lines) : state_(state), lines_(lines) {}
    void readDayLog(Console&, InputChannels&) override {
      state_.lineCount = lines_;
      throw Failure(5);
    }

   private:
    LogState& state_;
    float lines_;
  };
  const struct {
    float lines;
    const char* what;
  } cases[] = {
      {1, "reading day log L\\SYSOP.LOG at line 1"},
      {16777215, "reading day log L\\SYSOP.LOG at line 16777215"},
      {16777216, "reading day log L\\SYSOP.LOG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform platform;
    platform.files.setWorkingDirectory("/bbs");
    platform.files.addFile("/bbs/KESTRAMO.DAT",
                           "T\r\nS\r\nL\r\nD.ANS\r\nT.ANS\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"
                           "A,Alpha\r\n");
    platform.files.addFile("/bbs/L/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    RunOptions options;
    options.dayLogReader = [&](StatsConfig&, LogState& state) {
      return std::make_unique<FailingReader>(state, c.lines);
    };
    EXPECT_EQ(runStatistics(platform, options), 1);
    EXPECT_EQ(platform.diagnostics.substr(0, platform.diagnostics.find(": ", 10)),
              std::string("kestramo: ") + c.what);
  }
}

}  // namespace
}  // namespace kestramo
