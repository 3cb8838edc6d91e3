// The fast path as the run takes it: one reader of the day logs that counts
// what the rules of logs/ count, with the processors' vector scans and
// worker threads. Everything else in fast/ is this reader's own.
#ifndef KESTRAMO_FAST_FAST_READER_H_
#define KESTRAMO_FAST_FAST_READER_H_

#include <memory>

#include "config/stats_config.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"

namespace kestramo {

// Keeps references to config and state, which must outlive it; its worker
// threads are sized for this many processors.
std::unique_ptr<DayLogReader> makeFastReader(StatsConfig& config, LogState& state,
                                             unsigned processors);

}  // namespace kestramo

#endif  // KESTRAMO_FAST_FAST_READER_H_
