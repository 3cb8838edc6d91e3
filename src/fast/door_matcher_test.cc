#include "fast/door_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/text_ops.h"

namespace kestramo {
namespace {

StatsConfig doorsNamed(const std::vector<std::string>& names) {
  StatsConfig config;
  for (const std::string& name : names) {
    DoorRecord& door = config.doorTable[static_cast<std::size_t>(++config.doorCount)];
    door.programFileName = name;
    door.searchName = UpperCase(name);
  }
  return config;
}

// The doors the line analysis credits for a search text, door by door as
// the board's text operations find them.
std::vector<int> expectedDoors(const StatsConfig& config, const std::string& text) {
  std::vector<int> doors;
  for (int j = 1; j <= static_cast<int>(config.doorCount); ++j) {
    const DoorRecord& door = config.doorTable[static_cast<std::size_t>(j)];
    if (FindText(UpperCase(text), UpperCase(door.programFileName)) != 0) doors.push_back(j);
  }
  return doors;
}

std::vector<int> matchedDoors(DoorMatcher& matcher, const std::string& text) {
  // In a buffer of the text's size, so that a read past its end is caught
  // by the address sanitizer: a log's text may end where its buffer does.
  const std::vector<char> exact(text.begin(), text.end());
  DoorSet found;
  matcher.match(std::string_view(exact.data(), exact.size()), found);
  std::vector<int> doors;
  found.forEach([&](int door) { doors.push_back(door); });
  return doors;
}

TEST(DoorMatcher, FindsWhatTheTextOperationsFind) {
  const std::vector<std::string> names = {
      "GAME.BAT", "AME.BAT",  "game.bat", "C:\\DOORS\\GAME.BAT", ".BAT",  "X.", "A.B.C",
      "TW",       "DICE.EXE", "E.EXE",    "LONGDOORNAME.COM",    "9.BAT", "B"};
  const StatsConfig config = doorsNamed(names);
  DoorMatcher matcher;
  matcher.build(config);
  ASSERT_TRUE(matcher.builtFor(config));
  const char* const texts[] = {
      "",
      "GAME.BAT",
      "AME.BAT at 10:00",
      "ED C:\\DOORS\\GAME.BAT 10:15PM",
      "game.bat",
      "GaMe.BaT and dice.exe",
      "x.",
      "X",
      ".",
      "..BAT",
      "a.b.c.d",
      "tw2 on node 1",
      "LONGDOORNAME.CO",
      "c:\\doors\\game.bat",
      "C:\\DOORZ\\GAME.BAT",
      "C:\\DOORS\\GAME.BA\xd4",
      "C:\\DOORS\\GAME.BA{",
      "LONGDOORNAME.COm",
      "LONGDOORNAMe.C@M",
      "longdoorname.com!",
      "9.BAT9.BAT",
      "E.EX",
      "\xe9.BAT \x80",
      "b",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_EQ(matchedDoors(matcher, text), expectedDoors(config, text));
  }
}

TEST(DoorMatcher, AgreesOnRandomNamesAndTexts) {
  // The letters' neighbours, and bytes whose low seven bits are a letter:
  // upper-casing must leave them all alone.
  const std::string alphabet = "ABab.Ee9\\: \xe1zZ`{@[\xfa\xc1";
  std::mt19937 random(424242);
  const auto randomText = [&](std::size_t longest) {
    std::string text(random() % (longest + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> names;
    for (int i = 0, n = 1 + static_cast<int>(random() % 20); i < n; ++i) {
      std::string name = randomText(20);
      if (random() % 4 != 0 && name.find('.') == std::string::npos) name += ".BAT";
      names.push_back(name);
    }
    const StatsConfig config = doorsNamed(names);
    DoorMatcher matcher;
    matcher.build(config);
    for (int i = 0; i < 20; ++i) {
      // Half the texts hold a name with some bytes changed in case or in
      // their top bit, so long names are met and nearly met too.
      std::string text = randomText(40);
      if (i % 2 == 0) {
        std::string name = names[random() % names.size()];
        for (char& c : name) {
          const unsigned change = random() % 8;
          if (change == 0) c = static_cast<char>(c ^ 0x20);
          if (change == 1) c = static_cast<char>(c ^ 0x80);
        }
        text.insert(random() % (text.size() + 1), name);
      }
      SCOPED_TRACE(testing::PrintToString(text));
      ASSERT_EQ(matchedDoors(matcher, text), expectedDoors(config, text))
          << testing::PrintToString(names);
    }
  }
}

TEST(DoorMatcher, NeverFindsANameThatIsNotUpperCased) {
  // The text is upper-cased before it is compared, so a to z in a name
  // can never be met, not even by the same bytes in the text.
  StatsConfig config = doorsNamed({"CHESS.BAT", "CHESS2.BAT"});
  config.doorTable[2].searchName = "CHESS2.bat";
  DoorMatcher matcher;
  matcher.build(config);
  EXPECT_EQ(matchedDoors(matcher, "chess.bat CHESS2.bat CHESS2.BAT"), std::vector<int>{1});
}

TEST(DoorMatcher, IsBuiltAgainWhenTheNamesChange) {
  StatsConfig config = doorsNamed({"A.BAT"});
  DoorMatcher matcher;
  matcher.build(config);
  config.doorTable[1].searchName = "B.BAT";
  EXPECT_FALSE(matcher.builtFor(config));
  matcher.build(config);
  EXPECT_EQ(matchedDoors(matcher, "b.bat"), std::vector<int>{1});
  config.doorCount = 0;
  EXPECT_FALSE(matcher.builtFor(config));
}

}  // namespace
}  // namespace kestramo
