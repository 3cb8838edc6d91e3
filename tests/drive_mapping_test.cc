// The built program on a board kept for a DOS emulator: its KESTRAMO.DAT
// names everything on C:, and C: is a directory of the host.
#include <gtest/gtest.h>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

std::string emulatorBoardConfiguration() {
  return crlfLines({"Night Owl Board", "Door Report", "C:\\BOARD\\LOGS",
                    "C:\\BOARD\\DISPLAY\\DOORS.ANS", "C:\\BOARD\\DISPLAY\\TIMES.ANS", "11", "10",
                    "15", "9", "8", "15", "12", "DICE.EXE,Tavern Dice"});
}

class DriveMapping : public testing::Test {
 protected:
  DriveMapping() {
    drive_.write("board/KESTRAMO.DAT", emulatorBoardConfiguration());
    drive_.write("board/logs/sysop.log",
                 crlfLines({"   Opened door C:\\DOORS\\DICE.EXE 1 on 03-13-1996 at 08:40 pm"}));
    drive_.write("board/display/keep", "");
  }
  ScratchDirectory drive_;
};

TEST_F(DriveMapping, ABoardWhoseDriveCIsADirectory) {
  const BinaryRun run = runBinary(drive_.path() + "/board", {"0"},
                                  {.environment = {"KESTRAMO_DRIVE_C=" + drive_.path(),
                                                   "KESTRAMO_DRIVE_D=dos/d", "KESTRAMO_DRIVE_E="}});
  EXPECT_EQ(run.status, 0) << run.output;
  // Told once, before anything else, and the run goes on without them.
  EXPECT_EQ(run.errors,
            "kestramo: KESTRAMO_DRIVE_D: not an absolute path: \"dos/d\"\n"
            "kestramo: KESTRAMO_DRIVE_E: empty value\n");
  EXPECT_EQ(run.output.rfind(bannerTranscript(), 0), 0u);
  EXPECT_NE(run.output.find("Processing: C:\\BOARD\\LOGS\\SYSOP.LOG  \x1d"
                            "... Processing Completed ...\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Creating Door Usage Bulletin: C:\\BOARD\\DISPLAY\\DOORS.ANS\r\n"),
            std::string::npos);
  EXPECT_NE(drive_.read("board/display/DOORS.ANS").find("|9Tavern Dice"), std::string::npos);
  EXPECT_NE(drive_.read("board/display/TIMES.ANS").find("|920:00-20:59 |8(|151|8)"),
            std::string::npos);
  EXPECT_EQ(drive_.list("board/display"),
            (std::vector<std::string>{"DOORS.ANS", "TIMES.ANS", "keep"}));
  EXPECT_EQ(drive_.list(), std::vector<std::string>{"board"});
}

TEST_F(DriveMapping, WithoutTheMappingDriveCIsTheHostRoot) {
  const BinaryRun run = runBinary(drive_.path() + "/board", {"0"});
  EXPECT_EQ(run.status, 1);
  // The part of the name that the host could not find.
  EXPECT_EQ(run.errors,
            "kestramo: opening the day log: C:\\BOARD\\LOGS\\SYSOP.LOG (/BOARD): No such file or "
            "directory (no drive is mapped: C: is the host's root; see KESTRAMO_DRIVE_C) (Critical "
            "Error 76)\n");
  // The board's C:\BOARD does not exist on the host.
  EXPECT_NE(run.output.find("Critical Error: C:\\BOARD\\LOGS\\SYSOP.LOG\r\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(drive_.list("board/display"), std::vector<std::string>{"keep"});
}

}  // namespace
}  // namespace kestramo::test_support
