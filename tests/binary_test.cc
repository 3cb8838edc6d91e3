// The built program run as a sysop runs it, with standard output redirected
// to a file: the transcript and the bulletins byte for byte.
#include <gtest/gtest.h>

#include <ctime>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

TEST(Binary, MissingConfigurationEndsAfterTheBanner) {
  ScratchDirectory board;
  const BinaryRun run = runBinary(board.path(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "kestramo: reading the configuration: KESTRAMO.DAT (" + board.path() +
                            "/KESTRAMO.DAT): No such file or directory (Critical Error 53)\n");
  EXPECT_EQ(run.output, bannerTranscript() +
                            "\x07"
                            "Critical Error: KESTRAMO.DAT Not Found...Aborting\r\n");
  EXPECT_EQ(board.list(), std::vector<std::string>{});
}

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

TEST(Binary, WholeRunWritesBothBulletins) {
  ScratchDirectory board;
  board.write("KESTRAMO.DAT",
              crlfLines({"Night Owl Board", "Door Report", "logs", "display\\doors.ans",
                         "display\\times.ans", "11 ; first title", "10 ; second title",
                         "15 ; period line", "9 ; labels", "8 ; brackets", "15 ; counts",
                         "12 ; bars", "STARMRCH,Star Merchant", "DICE.EXE,Tavern Dice"}));
  board.write("logs/sysop.log",
              crlfLines({"   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 12:05 am",
                         "   Opened door C:\\DOORS\\DICE.EXE 1 on 03-13-1996 at 08:40 pm"}));
  board.write("display/keep", "");
  const std::string before = todayText();
  // A text without a number means all seven days.
  const BinaryRun run = runBinary(board.path(), {"abc"});
  const std::string after = todayText();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("Processing: logs\\SYSOP.LOG  \x1d... Processing Completed ...\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("logs\\SYSOP6.LOG Not Found... Resuming\r\n"), std::string::npos);
  EXPECT_NE(run.output.find("Creating Door Usage Bulletin: display\\doors.ans\r\n"),
            std::string::npos);
  const std::string times = board.read("display/times.ans");
  const std::string period = "|15Last 7 Days as of ";
  EXPECT_TRUE(times.find(period + before) != std::string::npos ||
              times.find(period + after) != std::string::npos);
  EXPECT_NE(times.find("|900:00-00:59 |8(|151|8)" + blanks(8) + "|12" + bytes(32, 254) + "\r\n"),
            std::string::npos);
  const std::string doors = board.read("display/doors.ans");
  EXPECT_NE(doors.find("|9Tavern Dice" + blanks(12) + "|8(|151|8)" + blanks(9) + "|12" +
                       bytes(43, 254) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(board.list("display"), (std::vector<std::string>{"doors.ans", "keep", "times.ans"}));
}

}  // namespace
}  // namespace kestramo::test_support
