// A week of real-shaped traffic, where nearly every hour is busier than the
// bar is long: every bar must still be in proportion to its count and fit
// the caller's 80-column screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "test_support.h"

namespace kestramo::test_support {
namespace {

struct BulletinLine {
  int count = 0;
  int blocks = 0;
};

// The count in brackets and the blocks of each line that has "(|15".
std::vector<BulletinLine> barsOf(const std::string& bulletin) {
  std::vector<BulletinLine> result;
  std::size_t start = 0;
  while (start < bulletin.size()) {
    std::size_t end = bulletin.find("\r\n", start);
    if (end == std::string::npos) end = bulletin.size();
    const std::string line = bulletin.substr(start, end - start);
    start = end + 2;
    const std::size_t open = line.find("(|15");
    if (open == std::string::npos) continue;
    BulletinLine entry;
    entry.count = std::atoi(line.c_str() + open + 4);
    for (char c : line) entry.blocks += c == static_cast<char>(254);
    result.push_back(entry);
  }
  return result;
}

std::string launchLine(const char* door, int hour, int minute) {
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  char line[128];
  std::snprintf(line, sizeof line, "   Opened door C:\\DOORS\\%s 1 on 03-13-1996 at %02d:%02d %s",
                door, twelve, minute, hour < 12 ? "am" : "pm");
  return line;
}

TEST(BusyWeek, BarsFollowTheCountsAndFitTheScreen) {
  const char* const kDoors[] = {"STARMRCH.BAT", "DICE.EXE", "CHESS.BAT"};
  std::mt19937 random(20260112);
  MemoryPlatform platform;
  platform.files.setWorkingDirectory("/bbs");
  platform.files.addFile(
      "/bbs/KESTRAMO.DAT",
      crlfLines({"Night Owl Board", "Door Report", "LOGS", "DOORS.ANS", "TIMES.ANS", "11", "10",
                 "15", "9", "8", "15", "12", "STARMRCH,Star Merchant", "DICE.EXE,Tavern Dice",
                 "CHESS,Chess"}));
  for (int day = 0; day < 7; ++day) {
    std::vector<std::string> lines;
    for (int hour = 0; hour < 24; ++hour) {
      // Quiet mornings, busy evenings, as a real board has them.
      const int busy = hour >= 18 ? 30 : hour >= 8 ? 12 : 4;
      const int launches = std::uniform_int_distribution<int>(0, busy)(random);
      for (int i = 0; i < launches; ++i) {
        lines.push_back("Logon: a caller on 03-13-1996 at 10:00 pm");
        lines.push_back(launchLine(kDoors[random() % 3], hour, i % 60));
      }
    }
    const std::string name = day == 0 ? "SYSOP.LOG" : "SYSOP" + std::to_string(day) + ".LOG";
    platform.files.addFile("/bbs/LOGS/" + name, crlfLines(lines));
  }
  ASSERT_EQ(runInMemory(platform), 0);

  const std::vector<BulletinLine> hours = barsOf(platform.files.contents("/bbs/TIMES.ANS"));
  ASSERT_EQ(hours.size(), 24u);
  int above32 = 0;
  int top = 0;
  for (const BulletinLine& hour : hours) {
    above32 += hour.count > 32;
    top = std::max(top, hour.count);
    EXPECT_LE(hour.blocks, 32);
  }
  ASSERT_GT(above32, 12) << "the week should be busy";
  for (const BulletinLine& a : hours) {
    if (a.count == top) {
      EXPECT_GE(a.blocks, 31);
    }
    for (const BulletinLine& b : hours) {
      if (a.count > b.count) {
        EXPECT_GE(a.blocks, b.blocks) << a.count << " vs " << b.count;
      }
    }
  }
  // Each busy hour draws its own share of the bar, not the bar of the cap.
  for (const BulletinLine& hour : hours) {
    EXPECT_NEAR(hour.blocks, 32.0 * hour.count / top, 1.0) << hour.count << " of " << top;
  }

  const std::vector<BulletinLine> doors = barsOf(platform.files.contents("/bbs/DOORS.ANS"));
  ASSERT_EQ(doors.size(), 3u);
  for (const BulletinLine& door : doors) EXPECT_LE(door.blocks, 43);
}

}  // namespace
}  // namespace kestramo::test_support
