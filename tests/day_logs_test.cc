// The day log sequence as the console shows it: the progress mark running on
// across logs, the line break the column counter forces, and the order of
// the logs for a fractional day count; and a board whose files were copied
// with other line ends than CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

std::string linesOf(int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += "   Read message " + std::to_string(i) + "\r\n";
  return log;
}

std::string afterDoorList(const std::string& transcript) {
  const std::string marker = "Total Number of Doors:  0 \r\n\r\n";
  const std::size_t at = transcript.find(marker);
  return at == std::string::npos ? transcript : transcript.substr(at + marker.size());
}

TEST(DayLogs, ProgressMarkRunsOnAcrossLogsAndWrapsAtTheColumnLimit) {
  MemoryPlatform platform;
  platform.arguments = "1";
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration());
  platform.files.addFile("/bbs/LOGS/SYSOP.LOG", linesOf(6));
  platform.files.addFile("/bbs/LOGS/SYSOP1.LOG", linesOf(90));
  ASSERT_EQ(runInMemory(platform), 0);

  const std::string marks = "-|/|\\";
  std::string expected =
      "Processing: LOGS\\SYSOP.LOG  \x1d-\x1d|\x1d... Processing Completed ...\r\n";
  expected += "Processing: LOGS\\SYSOP1.LOG  ";
  for (int mark = 3; mark <= 32; ++mark) {
    expected += '\x1d';
    // The cursor-left byte takes a column of the redirected stream, so the
    // 28th mark no longer fits on the line.
    if (mark == 28) expected += "\r\n";
    expected += marks[static_cast<std::size_t>((mark - 1) % 5)];
  }
  expected += "\x1d... Processing Completed ...\r\n";
  expected += "\r\nCreating Time Usage Bulletin: T.ANS\r\nCreating Door Usage Bulletin: D.ANS\r\n";
  EXPECT_EQ(afterDoorList(platform.screenOutput.output), expected);
}

TEST(DayLogs, FractionalDayCountStopsAfterItsMissingLastLog) {
  MemoryPlatform platform;
  platform.arguments = "2.5";
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile("/bbs/KESTRAMO.DAT", boardConfiguration("LOGS\\"));
  platform.files.addFile("/bbs/LOGS/SYSOP.LOG", "");
  platform.files.addFile("/bbs/LOGS/SYSOP2.LOG", "door at 10:00\r\n");
  platform.files.addFile("/bbs/LOGS/SYSOP4.LOG", "door at 11:00\r\n");
  ASSERT_EQ(runInMemory(platform), 0);

  EXPECT_EQ(afterDoorList(platform.screenOutput.output),
            "Processing: LOGS\\SYSOP.LOG  \x1d... Processing Completed ...\r\n"
            "LOGS\\SYSOP1.LOG Not Found... Resuming\r\n"
            "Processing: LOGS\\SYSOP2.LOG  \x1d... Processing Completed ...\r\n"
            "LOGS\\SYSOP3.LOG Not Found... Resuming\r\n"
            "\r\nCreating Time Usage Bulletin: T.ANS\r\nCreating Door Usage Bulletin: D.ANS\r\n");
  const std::string time = platform.files.contents("/bbs/T.ANS");
  EXPECT_NE(time.find("|3Last 3.5 Days as of 03-14-1996\r\n"), std::string::npos);
  EXPECT_NE(time.find("10:00-10:59 |5(|61|5) "), std::string::npos);
  EXPECT_NE(time.find("11:00-11:59 |5(|6None|5) "), std::string::npos);
  for (const std::string& opened : platform.files.openLog()) {
    EXPECT_EQ(opened.find("SYSOP4"), std::string::npos) << opened;
  }
}

std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string converted;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
    converted.append(text, from, at - from);
    converted += lineEnd;
  }
  converted.append(text, from);
  return converted;
}

// The sample board, its KESTRAMO.DAT and logs rewritten with other line
// ends, and each log taken repeat times (so that a large board's logs are
// read in many blocks).
void writeSampleBoard(const ScratchDirectory& board, const std::string& lineEnd, int repeat) {
  namespace fs = std::filesystem;
  const fs::path sample = fs::path(KESTRAMO_SOURCE_DIR) / "examples" / "board";
  board.write("KESTRAMO.DAT", withLineEnds(fileText(sample / "KESTRAMO.DAT"), lineEnd));
  board.write("BULLETIN/README.TXT", "");
  for (const auto& entry : fs::directory_iterator(sample / "LOGS")) {
    std::string log;
    const std::string text = withLineEnds(fileText(entry.path()), lineEnd);
    for (int i = 0; i < repeat; ++i) log += text;
    board.write("LOGS/" + entry.path().filename().string(), log);
  }
}

// A log copied in ASCII mode from the board's machine, or written by a
// program on this host, has line feeds alone; a few tools write LF CR. The
// bulletins and the console must not tell them from CR LF.
TEST(DayLogs, LineFeedBoardsGiveTheSameBulletinsAsCrLfBoards) {
  for (const int repeat : {1, 80}) {
    SCOPED_TRACE("logs repeated " + std::to_string(repeat) + " times");
    ScratchDirectory crlf;
    writeSampleBoard(crlf, "\r\n", repeat);
    const BinaryRun expected = runBinary(crlf.path(), {"6"});
    ASSERT_EQ(expected.status, 0) << expected.output;
    for (const std::string lineEnd : {"\n", "\n\r"}) {
      SCOPED_TRACE(testing::PrintToString(lineEnd));
      ScratchDirectory board;
      writeSampleBoard(board, lineEnd, repeat);
      const BinaryRun run = runBinary(board.path(), {"6"});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, expected.output);
      EXPECT_EQ(run.errors, expected.errors);
      for (const char* bulletin : {"BULLETIN/TIMES.ANS", "BULLETIN/DOORS.ANS"}) {
        EXPECT_EQ(board.read(bulletin), crlf.read(bulletin)) << bulletin;
      }
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
