// The run's counts for scripts (--json FILE), in memory: the sample board's
// document to the byte (the example in docs/), what the bulletins name when
// counts tie, and the refusals that leave the bulletins written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/memory/memory_platform.h"
#include "run/run_statistics.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::fileText;
using test_support::placeSampleBoard;

namespace fs = std::filesystem;

RunOptions withJson(const std::string& file) {
  RunOptions options;
  options.jsonFile = file;
  return options;
}

// Only the file is added: the console, the bulletins and the status are
// those of a run without the option.
TEST(JsonCounts, SampleBoardDocumentToTheByte) {
  MemoryPlatform plain;
  MemoryPlatform counted;
  placeSampleBoard(plain);
  placeSampleBoard(counted);
  ASSERT_EQ(runStatistics(plain), 0) << plain.diagnostics;
  ASSERT_EQ(runStatistics(counted, withJson("COUNTS.JSON")), 0) << counted.diagnostics;
  EXPECT_EQ(counted.files.contents("/bbs/COUNTS.JSON"),
            fileText(fs::path(KESTRAMO_SOURCE_DIR) / "docs" / "kestramo-run.example.json"));
  EXPECT_EQ(counted.screenOutput.output, plain.screenOutput.output);
  EXPECT_EQ(counted.diagnostics, "");
  for (const char* bulletin : {"/bbs/BULLETIN/TIMES.ANS", "/bbs/BULLETIN/DOORS.ANS"}) {
    EXPECT_EQ(counted.files.contents(bulletin), plain.files.contents(bulletin)) << bulletin;
  }
}

// Each file the run leaves is whole on disk before its name is: a crash
// then finds the old bulletin or the new one, never a name with no bytes.
TEST(JsonCounts, EachFileIsOnDiskBeforeItsNameIs) {
  MemoryPlatform platform;
  placeSampleBoard(platform);
  ASSERT_EQ(runStatistics(platform, withJson("COUNTS.JSON")), 0) << platform.diagnostics;
  const char* made[] = {"/bbs/BULLETIN/TIMES.ANS", "/bbs/BULLETIN/DOORS.ANS", "/bbs/COUNTS.JSON"};
  for (const char* file : made) {
    EXPECT_EQ(test_support::durableStepsOf(platform.files, file),
              test_support::durablyReplaced(file));
  }
  EXPECT_EQ(platform.files.durableSteps().size(), 4 * std::size(made));
}

// The bulletin names the door that first reached the top count, which need
// not be the first in KESTRAMO.DAT; the time bulletin names no hour, so the
// busiest is the earliest of the longest bars, and the cell it leaves out
// (readings such as .4 that round to 0) is never one of them.
TEST(JsonCounts, WhatTheBulletinsNameWhenCountsTie) {
  const struct {
    const char* name;
    const char* doors;
    std::string log;
    std::string popular;
    std::string busiest;
    std::string unshown;
  } cases[] = {
      {"doors tie, hours tie, the unshown cell largest", "AAA,Alpha\r\nBBB,Beta\r\n",
       test_support::crlfLines({"02:00 door AAA.BAT", "13:00 door BBB.BAT", "13:10 door BBB.BAT",
                                "02:20 door AAA.BAT", ".4:00 door", ".4:01 door", ".4:02 door"}),
       R"("most_popular_door": {"program": "BBB.BAT", "display_name": "Beta", "launches": 2})",
       R"("busiest_hour": {"hour": 2, "launches": 2})", R"("unshown": 3)"},
      {"midnight wins a tie with the last hour", "AAA,Alpha\r\n",
       test_support::crlfLines({"23:00 door AAA.BAT", "00:15 door AAA.BAT"}),
       R"("most_popular_door": {"program": "AAA.BAT", "display_name": "Alpha", "launches": 2})",
       R"("busiest_hour": {"hour": 0, "launches": 1})", R"("unshown": 0)"},
      {"two doors named alike with the top count: no program", "AAA,Twin\r\nBBB,Twin\r\n",
       test_support::crlfLines({"10:00 door BBB.BAT", "11:00 door AAA.BAT"}),
       R"("most_popular_door": {"program": null, "display_name": "Twin", "launches": 1})",
       R"("busiest_hour": {"hour": 10, "launches": 1})", R"("unshown": 0)"},
      {"nothing counted, no doors", "", test_support::crlfLines({"Logon at 10:00"}),
       R"("most_popular_door": null)", R"("busiest_hour": null)", R"("unshown": 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform platform;
    platform.files.setWorkingDirectory("/bbs");
    platform.files.addFile("/bbs/KESTRAMO.DAT", test_support::boardConfiguration() + c.doors);
    platform.files.addFile("/bbs/LOGS/SYSOP.LOG", c.log);
    ASSERT_EQ(runStatistics(platform, withJson("/out/../bbs/C.JSON")), 0) << platform.diagnostics;
    const std::string document = platform.files.contents("/bbs/C.JSON");
    EXPECT_NE(document.find(c.popular), std::string::npos) << document;
    EXPECT_NE(document.find(c.busiest), std::string::npos) << document;
    EXPECT_NE(document.find("\n  " + c.unshown + ",\n"), std::string::npos) << document;
  }
}

// A file that cannot be written ends the run with status 1 and one line on
// standard error, and nothing else changes: both bulletins are written, the
// console says nothing more, and a document written before stays whole.
TEST(JsonCounts, RefusedFileLeavesTheBulletinsAndTheOldDocument) {
  MemoryPlatform reference;
  placeSampleBoard(reference);
  ASSERT_EQ(runStatistics(reference), 0);
  const std::size_t bulletinBytes = reference.files.contents("/bbs/BULLETIN/TIMES.ANS").size() +
                                    reference.files.contents("/bbs/BULLETIN/DOORS.ANS").size();
  const struct {
    const char* name;
    const char* file;
    void (*fault)(MemoryPlatform&, long long);
    const char* line;
  } cases[] = {
      {"a missing directory", "NONE/COUNTS.JSON", [](MemoryPlatform&, long long) {},
       "kestramo: writing the JSON counts: NONE/COUNTS.JSON (/bbs/NONE): No such file or "
       "directory\n"},
      {"a refused open", "COUNTS.JSON",
       [](MemoryPlatform& p, long long) {
         p.files.refuseOpen("/bbs/COUNTS.JSON", kPathFileAccessError, "Permission denied");
       },
       "kestramo: writing the JSON counts: COUNTS.JSON (/bbs/COUNTS.JSON): Permission denied\n"},
      {"a disk full after the bulletins", "COUNTS.JSON",
       [](MemoryPlatform& p, long long bulletins) { p.files.setDiskSpace(bulletins + 600); },
       "kestramo: writing the JSON counts: COUNTS.JSON (/bbs/COUNTS.JSON): No space left on "
       "device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform platform;
    placeSampleBoard(platform);
    platform.files.addFile("/bbs/COUNTS.JSON", "{\"old\": true}\n");
    c.fault(platform, static_cast<long long>(bulletinBytes));
    EXPECT_EQ(runStatistics(platform, withJson(c.file)), 1);
    EXPECT_EQ(platform.diagnostics, c.line);
    EXPECT_EQ(platform.screenOutput.output, reference.screenOutput.output);
    EXPECT_EQ(platform.files.contents("/bbs/COUNTS.JSON"), "{\"old\": true}\n");
    for (const char* bulletin : {"/bbs/BULLETIN/TIMES.ANS", "/bbs/BULLETIN/DOORS.ANS"}) {
      EXPECT_EQ(platform.files.contents(bulletin), reference.files.contents(bulletin)) << bulletin;
    }
  }
}

// A run that ends in a Critical Error writes no counts: the file stays as
// it was, and the line on standard error is the Critical Error's.
TEST(JsonCounts, FailedRunWritesNoDocument) {
  MemoryPlatform platform;
  placeSampleBoard(platform);
  platform.files.addFile("/bbs/COUNTS.JSON", "{\"old\": true}\n");
  for (const std::string log :
       {"SYSOP.LOG", "SYSOP1.LOG", "SYSOP2.LOG", "SYSOP3.LOG", "SYSOP5.LOG", "SYSOP6.LOG"}) {
    platform.files.remove("/bbs/LOGS/" + log);
  }
  EXPECT_EQ(runStatistics(platform, withJson("COUNTS.JSON")), 1);
  EXPECT_NE(platform.diagnostics.find("(Critical Error: No Data Found)"), std::string::npos)
      << platform.diagnostics;
  EXPECT_EQ(platform.files.contents("/bbs/COUNTS.JSON"), "{\"old\": true}\n");
}

}  // namespace
}  // namespace kestramo
