// The day logs of the period, newest first: SYSOP.LOG, SYSOP1.LOG, ...
#ifndef KESTRAMO_LOGS_DAY_LOGS_H_
#define KESTRAMO_LOGS_DAY_LOGS_H_

#include <functional>
#include <optional>
#include <string>

#include "config/stats_config.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"
#include "text/status.h"
#include "text/text_ops.h"

namespace kestramo {

// directory (ending in a backslash) followed by SYSOP.LOG for day 0 and
// SYSOPk.LOG for day k.
std::string dayLogName(const std::string& directory, float dayIndex);

// A day log the walk is done with, read to its end or not found. The
// running totals in the configuration and the state then include it.
struct DayLogEnd {
  int dayIndex = 0;  // 0 for SYSOP.LOG
  std::string name;  // as the board names it, directory included
  bool found = false;
  // Lines of this log; exact while the run's line count is below 2^24.
  double linesRead = 0;
  // The date most of its dated lines carry, when the reader gathered them.
  std::optional<CalendarDate> linesDate;
};
using DayLogDone = std::function<void(const DayLogEnd&)>;

// Walks the day logs for dayCount days, advancing state.dayIndex, and reads
// each with reader. A log that does not exist is reported by missingLog, with
// the host's refusal, and skipped; every other failure leaves through the
// exception. logDone hears of every log of the period, in order, once nothing
// more of it will be counted.
void readDayLogs(Console& console, InputChannels& inputs, StatsConfig& config, LogState& state,
                 float dayCount, std::string& currentFileName,
                 const std::function<void(const Status&)>& missingLog, DayLogReader& reader,
                 const DayLogDone& logDone = {});

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_DAY_LOGS_H_
