// The run from start to end: the banner and the number of days, the
// configuration, the day logs and the two bulletins, with the failure
// handlers switched as the phases change.
#ifndef KESTRAMO_RUN_RUN_STATISTICS_H_
#define KESTRAMO_RUN_RUN_STATISTICS_H_

#include "platform/platform.h"

namespace kestramo {

// Runs the whole job on the given host and returns the exit status, which is
// always 0: every end of the run, a failure's included, is an orderly one.
int runStatistics(Platform& platform);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_RUN_STATISTICS_H_
