// The run from start to end: the banner and the number of days, the
// configuration, the day logs and the two bulletins, with the failure
// handlers switched as the phases change.
#ifndef KESTRAMO_RUN_RUN_STATISTICS_H_
#define KESTRAMO_RUN_RUN_STATISTICS_H_

#include <string_view>

#include "logs/analysis_threads.h"
#include "platform/platform.h"

namespace kestramo {

struct RunOptions {
  // Reads the day logs with the reference line analysis (see day_logs.h).
  bool referenceAnalysis = false;
  // Nothing on standard output; a failure's line still goes to standard
  // error, and the exit status is the same.
  bool quiet = false;
  AnalysisThreads threads = defaultAnalysisThreads();
};

// Runs the whole job on the given host and returns the exit status: 0 when
// both bulletins were written, 1 after a Critical Error (the no-data end
// included). Every end, a failure's included, closes what is open.
int runStatistics(Platform& platform, const RunOptions& options = {});

// The number of day logs for a command tail: the number read from it plus
// one, capped at 7; 7 when there is no positive number, or when reading it
// fails (a number beyond the single range, a suffix that does not fit).
float dayCountFor(std::string_view argumentText);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_RUN_STATISTICS_H_
