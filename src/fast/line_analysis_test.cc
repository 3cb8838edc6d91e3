/*
 * Feeds single log lines to an analyser and checks the door credits, top door and hour table they
 * leave behind. The expected values are written out as literals, so the two analysers are held to
 * fixed results rather than compared with each other. A test fills config_ through setDoors,
 * passes lines through the fixture's analyseLine, then reads usage counts from config_ and the
 * rest from state_. Both carry over from line to line, so a test that starts afresh midway must
 * reset the two together.
 */
#include "fast/line_analysis.h"

#include <gtest/gtest.h>

#include <vector>

#include "logs/reference_analysis.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

// Every case runs on the program's analysis and on the reference one.
class LineAnalysisTest : public ::testing::TestWithParam<bool> {
 protected:
  void analyseLine(std::string_view line) {
    if (GetParam()) {
      reference_.analyseLine(line);
    } else {
      analyser_.analyseLine(line);
    }
  }
  // Doors are numbered from 1, because doorCount is raised before it is used as the index. state_
  // is left alone, including its top count.
  void setDoors(const std::vector<std::string>& programs) {
    config_.doorCount = 0;
    for (const std::string& program : programs) {
      DoorRecord& door = config_.doorTable[static_cast<std::size_t>(++config_.doorCount)];
      door.programFileName = program;
      door.displayName = "Door " + program;
      door.searchName = program;  // the fixtures are upper case already
      door.usageCount = 0;
    }
  }
  // Gives the lowest cell in use, so it identifies a line's hour only if state_ was fresh before
  // that line.
  int countedCell() const {
    for (int cell = 0; cell <= 24; ++cell) {
      if (state_.hours[static_cast<std::size_t>(cell)] != 0) return cell;
    }
    return -1;
  }
  float credits(int door) const {
    return config_.doorTable[static_cast<std::size_t>(door)].usageCount;
  }

  // Declared ahead of the analysers, which are constructed with references to both.
  StatsConfig config_;
  LogState state_;
  LineAnalyser analyser_{config_, state_};
  ReferenceLineAnalyser reference_{config_, state_};
};

INSTANTIATE_TEST_SUITE_P(BothAnalysers, LineAnalysisTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Reference" : "Program";
                         });

TEST_P(LineAnalysisTest, ClassifiesCreditsAndFindsTheHour) {
  struct Case {
    const char* line;
    float gameCredits;  // door 1, GAME.BAT
    float ameCredits;   // door 2, AME.BAT
    int cell;           // -1: the line does not count
  };
  // AME.BAT is part of GAME.BAT, so a search over the full name credits both; in "doorGAME.BAT"
  // the search starts past the G and finds only door 2. A reading of exactly 0 goes to cell 24,
  // while .4 rounds to cell 0. With pm, .6 becomes 12.6 and lands in 13.
  const Case cases[] = {
      {"Caller went outdoors at 10:15", 0, 0, 10},
      {"Door GAME.BAT at 10:15", 0, 0, -1},
      {"DOOR GAME.BAT at 10:15", 0, 0, -1},
      {"   Opened GAME.BAT 10:15pm", 1, 1, 22},
      {"\tOpened GAME.BAT 10:15pm", 0, 0, -1},
      {"opened GAME.BAT 10:15pm", 0, 0, -1},
      {"Opened", 0, 0, 24},
      {"door GAME.BAT at 03:00", 1, 1, 3},
      {"doorGAME.BAT at 03:00", 0, 1, 3},
      {"GAME.BAT door at 03:00", 0, 0, 3},
      {"door x game.bat 9:15 AM", 1, 1, 9},
      {"   Opened door C:\\DOORS\\GAME.BAT 1 on 02-18-2000 at 10:17 pm", 1, 1, 22},
      {"   Opened door C:\\DOORS\\GAME.BAT 1 on 02-18-2000 at 12:17 pm", 1, 1, 12},
      {"   Opened door C:\\DOORS\\GAME.BAT 1 on 02-18-2000 at 12:17 am", 1, 1, 24},
      {"Opened C:\\DOORS\\GAME.BAT 10:15pm", 1, 1, 22},
      {"9:15pm door GAME.BAT", 1, 1, 9},  // the line does not end in PM
      {"9:15 door GAME.BAT pm", 1, 1, 21},
      {"door at .4:00", 0, 0, 0},
      {"door at .5:00", 0, 0, 0},
      {"door at .6:00", 0, 0, 1},
      {"door at 00:30", 0, 0, 24},
      {"door at 00:30 pm", 0, 0, 12},
      {"door at +2:00 pm", 0, 0, 14},  // readings that are not plain digits
      {"door at -2:00 pm", 0, 0, 10},
      {"door at .6:00 pm", 0, 0, 13},
      {"d@:0door", 0, 0, 24},  // no digit before the colon: a reading of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    setDoors({"GAME.BAT", "AME.BAT"});
    state_ = LogState{};
    analyseLine(c.line);
    EXPECT_EQ(credits(1), c.gameCredits);
    EXPECT_EQ(credits(2), c.ameCredits);
    EXPECT_EQ(countedCell(), c.cell);
  }
}

TEST_P(LineAnalysisTest, TimesThatNameNoHourStillCreditTheirDoors) {
  setDoors({"GAME.BAT"});
  analyseLine("door GAME.BAT at 05:10");
  ASSERT_EQ(state_.currentHour, 5);
  for (const char* line : {"door GAME.BAT at 13:05pm", "door GAME.BAT at 25:00",
                           "door GAME.BAT -5:00", "x:15 door GAME.BAT"}) {
    SCOPED_TRACE(line);
    EXPECT_NO_THROW(analyseLine(line));
  }
  // One credit from the 05:10 line and four from the loop.
  EXPECT_EQ(credits(1), 5);
  // x:15 reads "x" as 0, which is the hour from midnight.
  EXPECT_EQ(state_.hours[5], 1);
  EXPECT_EQ(state_.hours[24], 1);
  EXPECT_EQ(state_.currentHour, 24);
}

TEST_P(LineAnalysisTest, HourCarriesOverToLinesWithoutATime) {
  setDoors({});
  analyseLine("door without any time");
  EXPECT_EQ(state_.hours[24], 1);
  analyseLine("door at 07:45");
  // A colon after a drive letter is no time, so this line counts under the 7 carried from 07:45.
  analyseLine("door C:\\ only a drive");
  EXPECT_EQ(state_.hours[7], 2);
  EXPECT_EQ(state_.topHourCount, 2);
}

TEST_P(LineAnalysisTest, TopDoorIsTheFirstToReachTheTopCount) {
  setDoors({"A.BAT", "B.BAT"});
  // B.BAT reaches 2 first; A.BAT then only ties, and a tie does not take the title.
  for (const char* line : {"door  A.BAT", "door  B.BAT", "door  B.BAT", "door  A.BAT"}) {
    analyseLine(line);
  }
  EXPECT_EQ(state_.topDoorCount, 2);
  EXPECT_EQ(state_.topDoorName, "Door B.BAT");
  // Within one line the lower door number wins.
  setDoors({"A.BAT", "B.BAT"});
  // Without this the old top count of 2 would remain, and a single credit could not exceed it.
  state_ = LogState{};
  analyseLine("door  B.BAT A.BAT");
  EXPECT_EQ(state_.topDoorName, "Door A.BAT");
}

TEST_P(LineAnalysisTest, KeywordAtTheVeryEndOfALongLineOverflowsTheSearchStart) {
  setDoors({"GAME.BAT"});
  // The keyword starts at column 32763, counted from 1; five columns on is 32768, one more than a
  // signed 16-bit integer holds.
  const std::string line = std::string(32762, 'x') + "door";
  EXPECT_EQ(test_support::failureOf([&] { analyseLine(line); }), kOverflow);
}

}  // namespace
}  // namespace kestramo
