/*
 * Checks the quota parser against a table of lines, and the whole count against a thread pinned to
 * one processor.
 */
#include "platform/posix/posix_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace kestramo {
namespace {

TEST(Processors, QuotaOfTheCgroup) {
  const struct {
    const char* cpuMax;
    unsigned processors;
  } cases[] = {
      {"max 100000", 0},   {"max 100000\n", 0},  {"100000 100000", 1}, {"150000 100000\n", 2},
      {"50000 100000", 1}, {"400000 100000", 4}, {"1 100000", 1},      {"", 0},
      {"100000", 0},       {"x 100000", 0},      {"100000 0", 0},      {"0 100000", 0},
      {"-5 100000", 0},    {"2e5 100000", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(processorsOfQuota(c.cpuMax), c.processors) << testing::PrintToString(c.cpuMax);
  }
}

// The mask of the calling thread is the one asked, so a thread of the test
// can be pinned without pinning the test.
TEST(Processors, FollowTheAffinityMask) {
  unsigned everything = 0;
  unsigned pinned = 0;
  bool couldPin = false;
  std::thread probe([&] {
    everything = usableProcessors();
    cpu_set_t set;
    // Leaving here keeps couldPin false, so the test is skipped rather than failed.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    couldPin = sched_setaffinity(0, sizeof set, &set) == 0;
    pinned = usableProcessors();
  });
  // The probe writes the three results without a lock, so they may be read only after the join.
  probe.join();
  EXPECT_GE(everything, 1u);
  EXPECT_LE(everything, std::thread::hardware_concurrency());
  if (!couldPin) GTEST_SKIP() << "this host refuses to pin a thread";
  // This holds under any cgroup quota: a quota can only lower the count, and the count never goes
  // below 1.
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
}  // namespace kestramo
