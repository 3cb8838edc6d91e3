#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestramo {
namespace {

using Link = CallerDrop::Link;

// The file's lines, each ended with CR LF as boards write them.
std::string file(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  // The last line gets its ending too, so text appended to the result starts a line of its own.
  // With "\n" as end, the cases cover files without the CR, which the reader strips only where it
  // is present.
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(end);
  return bytes;
}

std::vector<std::string> door32(std::string type = "2", std::string handle = "5") {
  return {type, handle, "38400", "Board", "17", "Rita Real", "ritaz", "50", " 45 ", "1", "3"};
}

// The 52 lines of DOOR.SYS; only some matter to the door.
std::vector<std::string> doorSys(std::string port = "COM1:") {
  std::vector<std::string> lines = {
      port,       "2400",         "8",    "2",   "19200", "Y",      "Y",   "Y",
      "Y",        "Dora Sysfile", "Town", "555", "555",   "SECRET", "110", "1456",
      "03/14/88", "7560",         "126",  "GR",  "25"};
  while (lines.size() < 52) lines.push_back("0");
  return lines;
}

std::vector<std::string> dorinfo(std::string port = "COM2") {
  return {"Board", "Sy", "Sop", port, "9600 BAUD,N,8,1", "0", "Dori", "Info", "Town",
          "1",     "10", "30",  "-1"};
}

TEST(DropFileTest, EachLayoutGivesTheCallerAsItsLinesSay) {
  struct Case {
    const char* name;
    std::string bytes;
    CallerDrop expected;
  };
  std::vector<std::string> ascii32 = door32("1");
  ascii32[9] = "0";
  ascii32[6] = "";  // no handle: the real name
  std::vector<std::string> local = doorSys("COM0:");
  local[19] = "NG";
  // Page lengths of 23 and 24 both give 24 rows; only 25 and up gives 25.
  local[20] = "23";
  std::vector<std::string> shortPage = doorSys();
  shortPage[20] = "24";
  // The expected values follow the field order of CallerDrop: link, handle, baud, callerName,
  // ansi, secondsLeft, node, rows. A field added or moved there shifts them. A local link expects
  // baud 0 even where the file states a speed, and "junk" as its handle does no harm because only
  // telnet reads that line.
  const Case cases[] = {
      {"DOOR32.SYS", file(door32()), {Link::kTelnet, 5, 0, "ritaz", true, 2700, 3, 24}},
      {"door32.sys", file(door32("2", "-1")), {Link::kTelnet, -1, 0, "ritaz", true, 2700, 3, 24}},
      {"Door32.Sys",
       file(ascii32, "\n"),
       {Link::kSerial, -1, 38400, "Rita Real", false, 2700, 3, 24}},
      {"DOOR32.SYS", file(door32("0", "junk")), {Link::kLocal, -1, 0, "ritaz", true, 2700, 3, 24}},
      {"DOOR.SYS",
       file(doorSys()) + "\x1a",
       {Link::kSerial, -1, 2400, "Dora Sysfile", true, 7560, 2, 25}},
      {"door.sys", file(local, "\n"), {Link::kLocal, -1, 0, "Dora Sysfile", false, 7560, 2, 24}},
      {"DOOR.SYS", file(shortPage), {Link::kSerial, -1, 2400, "Dora Sysfile", true, 7560, 2, 24}},
      {"DORINFO1.DEF", file(dorinfo()), {Link::kSerial, -1, 9600, "Dori Info", true, 1800, 1, 24}},
      {"dorinfo7.def",
       file(dorinfo("COM0")) + "extra\r\n",
       {Link::kLocal, -1, 0, "Dori Info", true, 1800, 7, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerDrop drop;
    std::string problem;
    // A refusal ends the whole test here, since the fields of an unfilled drop would only add
    // misleading failures.
    ASSERT_TRUE(readDropFile(c.name, c.bytes, drop, problem)) << problem;
    EXPECT_EQ(drop.link, c.expected.link);
    EXPECT_EQ(drop.handle, c.expected.handle);
    EXPECT_EQ(drop.baud, c.expected.baud);
    EXPECT_EQ(drop.callerName, c.expected.callerName);
    EXPECT_EQ(drop.ansi, c.expected.ansi);
    EXPECT_EQ(drop.secondsLeft, c.expected.secondsLeft);
    EXPECT_EQ(drop.node, c.expected.node);
    EXPECT_EQ(drop.rows, c.expected.rows);
  }
}

TEST(DropFileTest, AFileTheDoorCannotUseIsRefusedByNameAndLine) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  std::vector<std::string> badMinutes = door32();
  badMinutes[8] = "4x";
  std::vector<std::string> hugeNode = door32();
  // Eleven digits, over the limit of nine, so the count is refused by its length before it could
  // overflow.
  hugeNode[10] = "12345678901";
  std::vector<std::string> noGraphics = doorSys();
  // An escape sequence: the problem must show its first byte as the text \x1B, not send it to a
  // terminal.
  noGraphics[19] = "\x1b[2J";
  std::vector<std::string> badSeconds = doorSys();
  badSeconds[17] = "";
  std::vector<std::string> badPage = doorSys();
  // Sixty digits are too many for a count and too long to show: the problem keeps the first 40 and
  // adds "...".
  badPage[20] = std::string(60, '9');
  std::vector<std::string> badBaud = dorinfo();
  // No leading digit leaves an empty number, which is refused rather than read as 0.
  badBaud[4] = "FAST,N,8,1";
  std::vector<std::string> badGraphics = dorinfo();
  badGraphics[9] = "-1";
  const Case cases[] = {
      {"DOOR32.SYS", "", "DOOR32.SYS: line 1: the file ends before the comm type"},
      {"DOOR32.SYS", file(door32("7")),
       "DOOR32.SYS: line 1: the comm type is \"7\", not 0, 1 or 2"},
      {"door32.sys", file(door32("2", "99999999999")),
       "door32.sys: line 2: the comm handle is \"99999999999\", not -1 or a number up to "
       "2147483647"},
      {"DOOR32.SYS", file(door32("2", "2147483648")),
       "DOOR32.SYS: line 2: the comm handle is \"2147483648\", not -1 or a number up to "
       "2147483647"},
      {"DOOR32.SYS", file({"1", "3", "fast"}),
       "DOOR32.SYS: line 3: the baud rate is \"fast\", not a number"},
      {"DOOR32.SYS", file(badMinutes),
       "DOOR32.SYS: line 9: the minutes left is \"4x\", not a number"},
      {"DOOR32.SYS", file(hugeNode),
       "DOOR32.SYS: line 11: the node is \"12345678901\", not a number"},
      {"DOOR32.SYS", file({"2", "5", "0", "B", "1", "R", "r", "9", "9", "1"}),
       "DOOR32.SYS: line 11: the file ends before the node"},
      // The end-of-file byte ends the file, even with lines after it.
      {"DOOR32.SYS",
       file({"2", "5", "0", "B", "1"}) + "\x1a" + file({"R", "r", "9", "9", "1", "1"}),
       "DOOR32.SYS: line 6: the file ends before the caller's name"},
      {"DOOR.SYS", file(doorSys("LPT1:")),
       "DOOR.SYS: line 1: the comm port is \"LPT1:\", not COM0 to COM99"},
      {"DOOR.SYS", file(badSeconds), "DOOR.SYS: line 18: the seconds left is \"\", not a number"},
      {"DOOR.SYS", file(noGraphics),
       "DOOR.SYS: line 20: the graphics mode is \"\\x1B[2J\", not GR or NG"},
      {"DOOR.SYS", file(badPage),
       "DOOR.SYS: line 21: the page length is \"9999999999999999999999999999999999999999...\", not "
       "a number"},
      {"DOOR.SYS", file({"COM0:", "0", "8", "1"}),
       "DOOR.SYS: line 10: the file ends before the caller's name"},
      {"DORINFO3.DEF", file(badBaud),
       "DORINFO3.DEF: line 5: the baud rate is \"FAST,N,8,1\", not a number of baud"},
      {"DORINFO3.DEF", file(badGraphics),
       "DORINFO3.DEF: line 10: the graphics is \"-1\", not a number"},
      {"DORINFOA.DEF", file(dorinfo()),
       "DORINFOA.DEF: not a drop file the door reads (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"},
      {"DOOR\x1b.SYS", file(doorSys()),
       "DOOR\\x1B.SYS: not a drop file the door reads (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"},
  };
  for (const Case& c : cases) {
    CallerDrop drop;
    // Neither the default 0 nor a node in any case's file, so a drop that was reset or filled
    // would show.
    drop.node = 42;
    std::string problem;
    // Unlike the test above, a failure here lets the remaining cases run, and the expected problem
    // tells which case it was.
    EXPECT_FALSE(readDropFile(c.name, c.bytes, drop, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(drop.node, 42) << "a refused file leaves the drop as it was";
  }
}

}  // namespace
}  // namespace kestramo
