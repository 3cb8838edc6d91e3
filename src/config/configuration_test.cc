/*
 * Runs the reader and the door list against files and a screen held in memory. The tests build a
 * KESTRAMO.DAT from five fixed settings, colour entries and door records, then compare the filled
 * config, the screen's bytes or the failure number.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::failureOf;

// Seven colours complete the twelve settings; fewer leave the file short.
std::string settings(const std::vector<std::string>& colours) {
  std::string text = "Title\r\nSub\r\nLOGS\r\nD.ANS\r\nT.ANS\r\n";
  for (const std::string& colour : colours) text += colour + "\r\n";
  return text;
}

class ConfigurationTest : public ::testing::Test {
 protected:
  ConfigurationTest() { platform_.files.setWorkingDirectory("/bbs"); }
  void load(const std::string& contents) {
    platform_.files.addFile("/bbs/KESTRAMO.DAT", contents);
    // Leaves channel 1 open, so a second load needs a close first.
    readConfiguration(inputs_, config_, currentFileName_, [this] { ++headerPrepared_; });
  }
  std::string doorList() {
    showDoorList(console_, inputs_, config_);
    console_.finish();
    return platform_.screenOutput.output;
  }

  // Declared first, as the channels and the console are built on it.
  MemoryPlatform platform_;
  InputChannels inputs_{platform_.files};
  Console console_{platform_};
  StatsConfig config_;
  std::string currentFileName_;
  int headerPrepared_ = 0;
};

TEST_F(ConfigurationTest, ColourEntriesBecomePipeCodes) {
  load(settings({"14 ; headings", "07", "1E1", "-1", "2.5", "none", "12"}) +
       "CHESS,Chess\r\nCHESS.EXE,Chess too\r\nC:\\DOORS.2\\CHESS,Third\r\n,Empty\r\n");
  // Entry 0 is a filler, since the codes are numbered from 1.
  const char* expected[] = {"", "|14", "|7", "|10", "|-1", "|2.5", "|0", "|12"};
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(config_.colourCodes[static_cast<std::size_t>(i)], expected[i]);
  EXPECT_EQ(currentFileName_, "KESTRAMO.DAT");
  EXPECT_EQ(headerPrepared_, 1);
  // Stops the test on a wrong count, before the table entries are looked at.
  ASSERT_EQ(config_.doorCount, 4);
  EXPECT_EQ(config_.doorTable[1].programFileName, "CHESS.BAT");
  EXPECT_EQ(config_.doorTable[2].programFileName, "CHESS.EXE");
  EXPECT_EQ(config_.doorTable[3].programFileName, "C:\\DOORS.2\\CHESS");
  EXPECT_EQ(config_.doorTable[4].programFileName, ".BAT");
  EXPECT_EQ(config_.doorTable[2].displayName, "Chess too");
}

TEST_F(ConfigurationTest, DoorListRowsAndTheClosingRule) {
  const std::string rule(77, '\xcd');
  // Alpha ends at column 7 and the second door starts at 28, hence 20 blanks; Beta ends at 31,
  // hence 21 before column 53.
  const struct {
    std::string doors;
    std::string rows;  // between the two rules; an open row is ended by the fit rule
    const char* total;
  } cases[] = {
      {"", "", " 0 "},
      {"A,Alpha\r\n", "  Alpha\r\n", " 1 "},
      {"A,Alpha\r\nB,Beta\r\n", "  Alpha" + std::string(20, ' ') + "Beta\r\n", " 2 "},
      {"A,A\r\n", "  A", " 1 "},  // a one-letter name leaves room for the rule
      {"A,Alpha\r\nB,Beta\r\nC,A name longer than twenty-two\r\nD,Delta\r\n",
       "  Alpha" + std::string(20, ' ') + "Beta" + std::string(21, ' ') +
           "A name longer than twe\r\n  Delta\r\n",
       " 4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doors);
    // The cases share one screen, so the output of the case before must go first.
    platform_.screenOutput.output.clear();
    inputs_.closeAll();
    load(settings({"1", "2", "3", "4", "5", "6", "7"}) + c.doors);
    EXPECT_EQ(doorList(), rule + "\r\n" + c.rows + rule +
                              "\r\n\r\nTotal Number of Doors: " + c.total + "\r\n\r\n");
  }
}

TEST_F(ConfigurationTest, TooFewFieldsAndTooManyDoors) {
  // An empty line after the doors reads as a record with an empty first field and no second. The
  // comma in the title makes two fields of it and shifts the rest: colour 7 and A become the first
  // door, and Alpha is left without a display name.
  const struct {
    std::string contents;
    int failure;
  } cases[] = {
      {"", kInputPastEnd},
      {settings({"1", "2", "3", "4", "5", "6"}), kInputPastEnd},
      {settings({"1", "2", "3", "4", "5", "6", "7"}) + "A,Alpha\r\nB", kInputPastEnd},
      {settings({"1", "2", "3", "4", "5", "6", "7"}) + "A,Alpha\r\n\r\n", kInputPastEnd},
      {"Title, with a comma\r\n" + settings({"1", "2", "3", "4", "5", "6", "7"}).substr(7) +
           "A,Alpha\r\n",
       kInputPastEnd},
      {settings({"1", "2", "3", "4", "5", "6", "7"}) + test_support::doorRecords(100),
       kSubscriptOutOfRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 40));
    // The load before may have failed with its channel still open.
    inputs_.closeAll();
    config_ = StatsConfig{};
    EXPECT_EQ(failureOf([&] { load(c.contents); }), c.failure);
  }
  inputs_.closeAll();
  config_ = StatsConfig{};
  // 99 doors are the most the table takes; the last case above fails with one more.
  load(settings({"1", "2", "3", "4", "5", "6", "7"}) + test_support::doorRecords(99));
  EXPECT_EQ(config_.doorCount, 99);
}

}  // namespace
}  // namespace kestramo
