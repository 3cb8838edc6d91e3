#include "bulletins/bulletin_header.h"

#include <gtest/gtest.h>

#include "text/numbers.h"

namespace kestramo {
namespace {

TEST(CentreColumn, TiesGoToTheEvenColumn) {
  const struct {
    int length;
    int column;
  } cases[] = {{0, 40}, {15, 32}, {25, 28}, {34, 23}, {78, 1}, {79, 0}, {81, 0}, {100, -10}};
  for (const auto& c : cases) EXPECT_EQ(centreColumn(c.length), c.column) << c.length;
}

TEST(BarLength, SingleScaleAndExactProduct) {
  const struct {
    float fullScale;
    float topCount;
    float drawn;
    int blocks;
  } cases[] = {
      {32, 1, 2, 64},   {32, 5, 5, 32}, {32, 5, 3, 19},   {32, 5, 2, 12},   {32, 25, 25, 31},
      {32, 29, 29, 31}, {32, 3, 3, 32}, {32, 40, 40, 32}, {32, 40, 32, 25}, {32, 40, 31, 24},
      {43, 3, 3, 42},   {43, 3, 2, 28}, {43, 1, 2, 86},   {43, 5, 5, 43},   {43, 7, 7, 42},
  };
  for (const auto& c : cases) {
    const float scale = ToSingle(static_cast<long double>(c.fullScale) / c.topCount);
    EXPECT_EQ(barLength(c.drawn, scale), c.blocks)
        << c.fullScale << "/" << c.topCount << " drawn " << c.drawn;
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
  config.ColourCodes[3] = "|15";
  const BulletinHeader header = prepareBulletinHeader(config, 3.5f, CalendarDate{2026, 1, 9});
  EXPECT_EQ(header.periodLine, "Last 3.5 Days as of 01-09-2026");
  EXPECT_EQ(header.headerLine1Column, 40);
  EXPECT_EQ(header.periodLineColumn, 25);
}

}  // namespace
}  // namespace kestramo
