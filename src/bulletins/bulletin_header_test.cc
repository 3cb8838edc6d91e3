/*
 * Pins the column, bar and count text rules to worked values, so a change in rounding, or in the
 * order of scaling and flooring, shows up as a block too many or too few.
 */
#include "bulletins/bulletin_header.h"

#include <gtest/gtest.h>

#include "text/numbers.h"

namespace kestramo {
namespace {

// Length 15 gives 32.5 and goes down to 32; length 25 gives 27.5 and goes up to 28.
TEST(CentreColumn, TiesGoToTheEvenColumn) {
  const struct {
    int length;
    int column;
  } cases[] = {{0, 40}, {15, 32}, {25, 28}, {34, 23}, {78, 1}, {79, 0}, {81, 0}, {100, -10}};
  for (const auto& c : cases) EXPECT_EQ(centreColumn(c.length), c.column) << c.length;
}

// The scale is rounded to single before the product: 43/7 falls just short, so 7 launches give 42
// blocks. With 43/3 a count of 1 draws as 2, and 28.67 is floored to 28.
TEST(BarBlocks, SingleScaleExactProductAndAFullBarAtMost) {
  // clang-format off
  const struct {
    int fullBar;
    float topCount;
    float count;
    int blocks;
  } cases[] = {
      {32, 5, 5, 32},   {32, 5, 3, 19},   {32, 5, 1, 12},   // the worked example
      {32, 25, 25, 31}, {32, 29, 29, 31}, {32, 3, 3, 32},   // 32/top rounds down or up
      {32, 40, 40, 32}, {32, 40, 33, 26}, {32, 40, 32, 25}, {32, 40, 31, 24},
      {32, 1, 1, 32},   {43, 1, 1, 43},   // a single launch as the largest: a full bar, no more
      {32, 5, 0, 0},    {43, 3, 0, 0},
      {43, 3, 3, 42},   {43, 3, 1, 28},   {43, 5, 5, 43},   {43, 7, 7, 42},
      {43, 100, 99, 42},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(barBlocks(c.count, c.topCount, c.fullBar), c.blocks)
        << c.fullBar << "/" << c.topCount << " count " << c.count;
  }
}

TEST(BarBlocks, BusyHoursDrawTheirShare) {
  for (const float top : {166.0f, 1000.0f}) {
    SCOPED_TRACE(top);
    const int full = barBlocks(top, top, kTimeBarBlocks);
    EXPECT_GE(full, 31);
    EXPECT_LE(full, 32);
    // The whole-number half matches the floor: a full bar of 31 stands for just under 32, whose
    // half floors to 15.
    EXPECT_EQ(barBlocks(top / 2, top, kTimeBarBlocks), full / 2);
    int previous = 0;
    for (float count = 1; count <= top; ++count) {
      const int blocks = barBlocks(count, top, kTimeBarBlocks);
      // Equal lengths are allowed, as a count of 1 draws like 2.
      EXPECT_GE(blocks, previous) << count;
      EXPECT_LE(blocks, 32) << count;
      previous = blocks;
    }
  }
}

TEST(CountText, DropsTheSignPositionOrSaysNone) {
  EXPECT_EQ(countText(0), "None");
  EXPECT_EQ(countText(5), "5");
  EXPECT_EQ(countText(12), "12");
  EXPECT_EQ(countText(16777216), "1.677722E+07");
}

TEST(BulletinHeader, PeriodLineShowsAFractionalDayCount) {
  StatsConfig config;
  config.headerLine1 = "";
  config.colourCodes[3] = "|15";
  const BulletinHeader header = prepareBulletinHeader(config, 3.5f, CalendarDate{2026, 1, 9});
  EXPECT_EQ(header.periodLine, "Last 3.5 Days as of 01-09-2026");
  EXPECT_EQ(header.headerLine1Column, 40);
  // The line has 30 characters, so 40 - 15 gives 25.
  EXPECT_EQ(header.periodLineColumn, 25);
}

}  // namespace
}  // namespace kestramo
