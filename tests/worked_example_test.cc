// The whole run on the board of the worked example, in memory, byte for byte:
// the console transcript and both bulletins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

// The |12 in front is part of the expected bytes, as are the other bar-and-digit codes in the
// lines below, because the bulletins are compared raw.
const char kCredit[] = "|12Created by KESTRAMO v1.0";

// Gives the six lines that open both bulletins. Only the title and the date vary, and the title
// arrives with its own blanks and colour code already in front.
std::vector<std::string> header(const std::string& titleLine, const std::string& date) {
  return {titleLine,
          blanks(31) + "|11Night Owl Board",
          blanks(33) + "|10Door Report",
          blanks(25) + "|15Last 7 Days as of " + date,
          blanks(27) + kCredit,
          ""};
}

// Expects one row for each of the 24 hours, including the idle ones. Bar length does not follow
// the bracketed count: hour 00 with 2 and hour 01 with 1 both get 12 bytes of 254.
std::string expectedTimeBulletin(const std::string& date) {
  std::vector<std::string> lines =
      header(blanks(22) + "|14Door Execution Time Statistics for", date);
  lines.push_back(blanks(14) + "|900:00-00:59 |8(|152|8)" + blanks(8) + "|12" + bytes(12, 254));
  for (int hour = 1; hour <= 23; ++hour) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", hour);
    const std::string label = digits;
    std::string line = blanks(14) + "|9" + label + ":00-" + label + ":59 |8(|15";
    if (hour == 1) {
      line += "1|8) " + blanks(7) + "|12" + bytes(12, 254);
    } else if (hour == 13) {
      line += "3|8) " + blanks(7) + "|12" + bytes(19, 254);
    } else if (hour == 20) {
      line += "5|8) " + blanks(7) + "|12" + bytes(32, 254);
    } else {
      // "None" is three characters longer than a one-digit count, so three fewer blanks follow it
      // (4 instead of 7) and the bar column stays put.
      line += "None|8) " + blanks(4) + "|12";
    }
    lines.push_back(line);
  }
  lines.push_back("");
  return crlfLines(lines);
}

std::string expectedDoorBulletin(const std::string& date) {
  std::vector<std::string> lines = header(blanks(27) + "|14Door Usage Statistics for", date);
  // Short names are padded to 23 characters before the bracket: 13 + 10 here, 11 + 12 for Tavern
  // Dice.
  lines.push_back("|9Star Merchant" + blanks(10) + "|8(|153|8)" + blanks(9) + "|12" +
                  bytes(42, 254));
  lines.push_back("|9Tavern Dice" + blanks(12) + "|8(|151|8)" + blanks(9) + "|12" + bytes(28, 254));
  // The long name is cut at 25 characters and takes a line of its own; its count follows on the
  // next line behind 25 blanks.
  lines.push_back("|9Galactic Word Hunt Champi");
  lines.push_back(blanks(25) + "|8(|15None|8)" + blanks(6) + "|12");
  lines.push_back("");
  lines.push_back("|12" + bytes(77, 196));
  lines.push_back(blanks(9) + "|14The Most Popular Online Door Program is: |13Star Merchant");
  lines.push_back("|12" + bytes(77, 196));
  lines.push_back("");
  return crlfLines(lines);
}

// The board path is a parameter because the in-memory run prints C:\BOARD and the built program
// prints BOARD; the rest must match in both.
std::string expectedTranscript(const std::string& board) {
  std::string transcript = bannerTranscript() + bytes(77, 205) + "\r\n";
  // Names sit in 25-character columns after two blanks (13 + 12, 11 + 14), and the third is cut to
  // 22 characters, shorter than the 25 kept in the door bulletin.
  transcript +=
      "  Star Merchant" + blanks(12) + "Tavern Dice" + blanks(14) + "Galactic Word Hunt Cha\r\n";
  transcript += bytes(77, 205) + "\r\n\r\nTotal Number of Doors:  3 \r\n\r\n";
  transcript += "Processing: " + board +
                "\\LOGS\\SYSOP.LOG  \x1d-\x1d|\x1d/\x1d|"
                "\x1d... Processing Completed ...\r\n";
  // Only SYSOP.LOG is expected to be found. The six numbered logs are reported as missing and the
  // run still goes on to write both bulletins.
  for (int day = 1; day <= 6; ++day) {
    transcript += board;
    transcript += "\\LOGS\\SYSOP";
    transcript += std::to_string(day);
    transcript += ".LOG Not Found... Resuming\r\n";
  }
  transcript += "\r\nCreating Time Usage Bulletin: " + board + "\\DISPLAY\\TIMES.ANS\r\n";
  transcript += "Creating Door Usage Bulletin: " + board + "\\DISPLAY\\DOORS.ANS\r\n";
  return transcript;
}

TEST(WorkedExample, WholeRunGivesTheTranscriptAndBothBulletins) {
  MemoryPlatform platform;
  placeWorkedExample(platform);

  EXPECT_EQ(runInMemory(platform), 0);
  EXPECT_EQ(platform.screenOutput.output, expectedTranscript("C:\\BOARD"));
  EXPECT_EQ(platform.files.contents("/BOARD/DISPLAY/TIMES.ANS"),
            expectedTimeBulletin("03-14-1996"));
  EXPECT_EQ(platform.files.contents("/BOARD/DISPLAY/DOORS.ANS"),
            expectedDoorBulletin("03-14-1996"));
  // Every file opened during the run, whether read or written, must be closed again by its end.
  EXPECT_EQ(platform.files.openHandles(), 0);
}

TEST(WorkedExample, BuiltProgramGivesTheSameBytes) {
  ScratchDirectory board;
  std::string configuration = exampleConfiguration();
  for (std::size_t at = configuration.find("C:\\BOARD"); at != std::string::npos;
       at = configuration.find("C:\\BOARD")) {
    configuration.erase(at, 3);
  }
  board.write("KESTRAMO.DAT", configuration);
  board.write("BOARD/LOGS/SYSOP.LOG", exampleDayLog());
  // The old bulletin is longer than the new one, so any bytes left over from it would make the
  // comparison below fail.
  board.write("BOARD/DISPLAY/DOORS.ANS", std::string(10000, 'x'));
  const std::string before = todayText();
  const BinaryRun run = runBinary(board.path(), {});
  const std::string after = todayText();
  // A run that crosses midnight may show either date.
  const std::string date =
      board.read("BOARD/DISPLAY/TIMES.ANS").find(before) != std::string::npos ? before : after;

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expectedTranscript("BOARD"));
  EXPECT_EQ(board.read("BOARD/DISPLAY/TIMES.ANS"), expectedTimeBulletin(date));
  EXPECT_EQ(board.read("BOARD/DISPLAY/DOORS.ANS"), expectedDoorBulletin(date));
  // The exact listing also catches stray files left beside the bulletins.
  EXPECT_EQ(board.list("BOARD/DISPLAY"), (std::vector<std::string>{"DOORS.ANS", "TIMES.ANS"}));
}

TEST(DoorBulletin, NoDoorsFramesAnEmptyPopularName) {
  MemoryPlatform platform;
  platform.arguments = "0.25";
  platform.files.addFile("/KESTRAMO.DAT", crlfLines({"A", "B", "L", "D.ANS", "T.ANS", "1", "2", "3",
                                                     "4", "5", "6", "7"}));
  platform.files.addFile("/L/SYSOP.LOG", "door at 10:00\r\n");
  ASSERT_EQ(runInMemory(platform), 0);
  const std::string doors = platform.files.contents("/D.ANS");
  // With no name to print, the centred line is 13 characters shorter than with Star Merchant, so
  // its indent grows from 9 to 15. The colour code |13 is still written, with nothing after it.
  const std::string expectedTail = "\r\n\r\n|12" + bytes(77, 196) + "\r\n" + blanks(15) +
                                   "|14The Most Popular Online Door Program is: |13\r\n|12" +
                                   bytes(77, 196) + "\r\n\r\n";
  // Must stop the test here: with a shorter bulletin the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(doors.size(), expectedTail.size());
  EXPECT_EQ(doors.substr(doors.size() - expectedTail.size()), expectedTail);
  // Six header lines plus a blank, a rule, the popular line, a rule and a blank make 11, which
  // proves that no door row was written.
  EXPECT_EQ(std::count(doors.begin(), doors.end(), '\n'), 11);
}

}  // namespace
}  // namespace kestramo::test_support
