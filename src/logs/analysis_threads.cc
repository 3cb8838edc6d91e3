#include "logs/analysis_threads.h"

#include <algorithm>
#include <thread>

namespace kestramo {

namespace {

// More workers than this wait more than they work: the reading thread sets
// the pace, and every wake-up costs it a system call.
constexpr std::size_t kMaxWorkers = 4;

}  // namespace

AnalysisThreads defaultAnalysisThreads() {
  AnalysisThreads threads;
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors < 2) return threads;
  threads.workers = std::min<std::size_t>(processors - 1, kMaxWorkers);
  threads.blocks = 2 * threads.workers;
  threads.blockBytes = 256 * 1024;
  threads.blockSegments = 256;
  return threads;
}

}  // namespace kestramo
