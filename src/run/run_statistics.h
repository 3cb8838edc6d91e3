// The run from start to end: the banner and the number of days, the
// configuration, the day logs and the two bulletins, with the failure
// handlers switched as the phases change.
#ifndef KESTRAMO_RUN_RUN_STATISTICS_H_
#define KESTRAMO_RUN_RUN_STATISTICS_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/stats_config.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"
#include "platform/platform.h"
#include "run/day_recorder.h"

namespace kestramo {

struct RunOptions {
  using MakeReader = std::function<std::unique_ptr<DayLogReader>(StatsConfig&, LogState&)>;
  // Makes the one reader of the run's day logs. Empty: the program's own,
  // with worker threads for the host's processors.
  MakeReader dayLogReader;
  // Nothing on standard output; a failure's line still goes to standard
  // error, and the exit status is the same.
  bool quiet = false;
  // A host path (relative to the working directory) that gets the run's
  // counts as JSON once both bulletins are written, replaced as a bulletin
  // is; a refusal is one line on standard error and exit status 1, the
  // bulletins staying. Empty: no such file.
  std::string jsonFile;
  // Records the run's days once both bulletins are written, and names the
  // days recorded in the console's last line; a refusal is one line on
  // standard error and exit status 1, the bulletins staying.
  DayRecorder* history = nullptr;
};

// Runs the whole job on the given host and returns the exit status: 0 when
// both bulletins (and the JSON counts asked for) were written, 1 after a
// Critical Error (the no-data end included) or a refused JSON file. Every end, a failure's
// included, closes what is open.
int runStatistics(Platform& platform, const RunOptions& options = {});

// The number of day logs for a command tail: the number read from it plus
// one, capped at 7; 7 when there is no positive number, or when reading it
// fails (a number beyond the single range, a suffix that does not fit).
float dayCountFor(std::string_view argumentText);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_RUN_STATISTICS_H_
