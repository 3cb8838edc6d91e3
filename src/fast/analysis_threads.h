// How many worker threads read the day logs, and the blocks they share.
#ifndef KESTRAMO_FAST_ANALYSIS_THREADS_H_
#define KESTRAMO_FAST_ANALYSIS_THREADS_H_

#include <cstddef>

namespace kestramo {

// workers 0 reads on the calling thread alone. The workers start only once
// the run has read aloneBytes of its logs alone, so that a small board
// starts no thread and sets up no block.
struct AnalysisThreads {
  std::size_t workers = 0;
  std::size_t blocks = 0;         // blocks in flight; at least workers + 1
  std::size_t blockBytes = 0;     // at least kInputReadSize + 1
  std::size_t blockSegments = 0;  // at least 1
  std::size_t aloneBytes = 0;
};

// Workers for the processors the host lets the process use, with a memory
// bound that does not depend on the logs.
AnalysisThreads analysisThreadsFor(unsigned processors);

}  // namespace kestramo

#endif  // KESTRAMO_FAST_ANALYSIS_THREADS_H_
