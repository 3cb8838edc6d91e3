#include "run/run_statistics.h"

#include <gtest/gtest.h>

namespace kestramo {
namespace {

TEST(DayCount, ArgumentCountsEarlierDays) {
  const struct {
    const char* argument;
    float days;
  } cases[] = {
      {"", 7},      {"0", 7},    {"-2", 7},    {"ABC", 7},    {"1", 2},   {"5", 6},     {"6", 7},
      {"7", 7},     {"99", 7},   {"2.5", 3.5}, {"0.5", 1.5},  {"3X", 4},  {"   3", 4},  {"0 2", 3},
      {"1E400", 7}, {"1.5%", 7}, {"1E39", 7},  {"2 DAYS", 3}, {"&H2", 3}, {"1e-30", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dayCountFor(c.argument), c.days) << '"' << c.argument << '"';
}

}  // namespace
}  // namespace kestramo
