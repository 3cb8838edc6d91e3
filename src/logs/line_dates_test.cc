#include "logs/line_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestramo {
namespace {

using Form = LineDate::Form;

// What each line gives: the form, and the date as a key (0 for none). Lines
// near the forms, which a board does not write or a caller could, give none.
TEST(LineDates, OnlyTheBoardsFormsWrittenOutInFullCarryADate) {
  const struct {
    const char* line;
    Form form;
    std::int32_t key;
  } cases[] = {
      {"   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-14-1996 at 12:25 am", Form::kDoor, 19960314},
      {"Opened door DICE.EXE /N1 on 12-31-1999 at 11:59 PM", Form::kDoor, 19991231},
      {"Opened door X on 02-29-1996 at 13:05", Form::kDoor, 19960229},
      // 2000, divisible by 400, is the one century year a board keeps with a 29 February.
      {"Opened door X on 02-29-2000 at 1:00 am", Form::kDoor, 20000229},
      {"Opened door X at home on 03-14-1996 at 0:00", Form::kDoor, 19960314},
      {"   Returned on 03-15-1996 at 12:41 am. Spent 16 minutes 43 seconds.", Form::kDoor,
       19960315},
      {"Returned on 03-15-1996 at 9:05 am", Form::kDoor, 19960315},
      {"  Night Owl Board  -  SysOp log for Thursday 03-14-1996", Form::kHead, 19960314},
      {"SysOp log for Saturday 01-01-2000", Form::kHead, 20000101},
      // Not a day of the calendar, or of the years a board's clock keeps.
      {"Opened door X on 02-29-1997 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 13-01-1996 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 00-10-1996 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 04-31-1996 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 03-14-1979 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 03-14-2100 at 1:00 am", Form::kNone, 0},
      // Other ways of writing a date.
      {"Opened door X on 3-14-1996 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 03-14-96 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 03/14/1996 at 1:00 am", Form::kNone, 0},
      {"Opened door X on 03-14-19960 at 1:00 am", Form::kNone, 0},
      // A time that names no hour, or text after the time.
      {"Opened door X on 03-14-1996 at 13:00 pm", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 0:00 am", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 24:00", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 12:60 am", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 7:5 am", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 12:25am", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 12:25 am ", Form::kNone, 0},
      {"Opened door X on 03-14-1996 at 12:25 am and more", Form::kNone, 0},
      {"Returned on 03-14-1996 at 12:41 am, spent", Form::kNone, 0},
      // Not the start of the line, where only the board writes.
      {"Logon node 1: Opened door X on 03-14-1996 at 1:00 am", Form::kNone, 0},
      {"Chat: Returned on 03-14-1996 at 1:00 am", Form::kNone, 0},
      {"\tOpened door X on 03-14-1996 at 1:00 am", Form::kNone, 0},
      {"opened door X on 03-14-1996 at 1:00 am", Form::kNone, 0},
      {"Opened door on 03-14-1996 at 1:00 am", Form::kNone, 0},
      {"Opened  on 03-14-1996 at 1:00 am", Form::kNone, 0},
      // A head whose weekday is not its date's.
      {"SysOp log for Friday 03-14-1996", Form::kNone, 0},
      {"SysOp log for thursday 03-14-1996", Form::kNone, 0},
      {"SysOp log for Thursday 03-14-1996 ", Form::kNone, 0},
      {"SysOp log for  Thursday 03-14-1996", Form::kNone, 0},
      {"Sysop log for Thursday 03-14-1996", Form::kNone, 0},
      {"", Form::kNone, 0},
      {"03-14-1996", Form::kNone, 0},
  };
  for (const auto& c : cases) {
    const LineDate date = lineDate(c.line);
    EXPECT_EQ(date.form, c.form) << c.line;
    EXPECT_EQ(date.key, c.key) << c.line;
  }
}

std::string mostCommonOf(const std::vector<const char*>& lines) {
  LineDates dates;
  for (const char* line : lines) dates.add(lineDate(line));
  const std::optional<CalendarDate> date = dates.mostCommon();
  return date ? IsoDateText(*date) : "none";
}

constexpr const char* kHead14 = "SysOp log for Thursday 03-14-1996";
constexpr const char* kHead15 = "SysOp log for Friday 03-15-1996";
constexpr const char* kDoor14 = "Opened door X on 03-14-1996 at 11:50 pm";
constexpr const char* kBack14 = "Returned on 03-14-1996 at 11:55 pm.";
constexpr const char* kDoor15 = "Opened door X on 03-15-1996 at 1:10 am";
constexpr const char* kBack15 = "Returned on 03-15-1996 at 1:20 am.";
constexpr const char* kDoor13 = "Opened door X on 03-13-1996 at 11:00 pm";

// Every dated line is one vote for the date it carries, past midnight or
// not; the first head of a log one vote, and later heads none.
TEST(LineDates, ALogStandsForTheDateOfMostOfItsLines) {
  const struct {
    const char* what;
    std::vector<const char*> lines;
    const char* date;
  } cases[] = {
      {"no dated line", {"Logon node 1: Night Heron", "Opened door X at 1:00 am"}, "none"},
      {"a head alone", {kHead14, "Logon node 1"}, "1996-03-14"},
      {"a session past midnight", {kHead14, kDoor14, kBack14, kDoor14, kBack15}, "1996-03-14"},
      {"more lines past midnight than before it",
       {kHead14, kDoor14, kBack14, kDoor15, kBack15, kDoor15, kBack15},
       "1996-03-15"},
      {"a tie goes to the earlier date", {kDoor15, kBack15, kDoor14, kBack14}, "1996-03-14"},
      {"the head draws level, the earlier wins", {kHead15, kDoor14}, "1996-03-14"},
      {"the head breaks a tie", {kHead15, kDoor14, kDoor15}, "1996-03-15"},
      {"three dates", {kDoor13, kDoor14, kDoor15, kDoor15, kDoor13, kDoor13}, "1996-03-13"},
      // A caller who ends a line with a head of their own adds no vote to the
      // board's head.
      {"only the first head counts", {kHead14, kDoor15, kHead15, kHead15, kHead15}, "1996-03-14"},
  };
  for (const auto& c : cases) EXPECT_EQ(mostCommonOf(c.lines), c.date) << c.what;
}

// Blocks of a log tallied apart and added in their order come to what the
// lines one by one give.
TEST(LineDates, TalliesAddedInTheOrderOfTheirLinesAgreeWithOneTally) {
  // The head of the first block is the log's; the second block's is not.
  const std::vector<const char*> lines = {kDoor14, kHead14, kDoor15, kHead15, kDoor15};
  ASSERT_EQ(mostCommonOf(lines), "1996-03-14");
  for (std::size_t split = 0; split <= lines.size(); ++split) {
    LineDates first;
    LineDates second;
    for (std::size_t i = 0; i < lines.size(); ++i)
      (i < split ? first : second).add(lineDate(lines[i]));
    first.addLater(second);
    ASSERT_TRUE(first.mostCommon().has_value());
    EXPECT_EQ(IsoDateText(*first.mostCommon()), mostCommonOf(lines)) << split;
  }
}

}  // namespace
}  // namespace kestramo
