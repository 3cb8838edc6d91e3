#include "fast/analysis_threads.h"

#include <algorithm>

namespace kestramo {

namespace {

// More workers than this wait more than they work: the reading thread sets
// the pace, and every wake-up costs it a system call.
constexpr std::size_t kMaxWorkers = 4;

}  // namespace

AnalysisThreads analysisThreadsFor(unsigned processors) {
  AnalysisThreads threads;
  if (processors < 2) return threads;
  threads.workers = std::min<std::size_t>(processors - 1, kMaxWorkers);
  // Two blocks a worker keep every worker busy while the reader fills the
  // next; with two more, once every block is out, a queued one is left for
  // the reader to examine itself while the workers catch up.
  threads.blocks = 2 * threads.workers + 2;
  threads.blockBytes = 256 * 1024;
  threads.blockSegments = 256;
  // Below this a run ends sooner than the threads and blocks are set up.
  threads.aloneBytes = 4 * threads.blockBytes;
  return threads;
}

}  // namespace kestramo
