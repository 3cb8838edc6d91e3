// What each day log of a run counted on its own, for the history and the
// scripts' counts. The board keeps only running totals, in singles; a log's
// own counts are the totals after it less the totals before it. A single
// holds every whole number up to 2^24, and a total that reaches 2^24 stops
// growing (adding one no longer changes it), so while every total stays
// below 2^24 each difference is the exact count, and once one does not the
// counts of that log and the logs after it are marked inexact.
#ifndef KESTRAMO_LOGS_DAY_COUNTS_H_
#define KESTRAMO_LOGS_DAY_COUNTS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/stats_config.h"
#include "logs/day_logs.h"
#include "logs/log_state.h"
#include "text/text_ops.h"

namespace kestramo {

struct DoorDayCount {
  std::string programFileName;  // as KESTRAMO.DAT spells them (code page 437)
  std::string displayName;
  std::int64_t launches = 0;
};

struct DayCounts {
  int dayIndex = 0;
  std::string logName;
  bool found = false;
  std::int64_t linesRead = 0;
  std::vector<DoorDayCount> doors;  // every door of KESTRAMO.DAT, in its order
  // Hour 0 is the hour from midnight (the board's cell 24).
  std::array<std::int64_t, 24> hours{};
  // Launches in the cell the time bulletin leaves out (cell 0).
  std::int64_t unshown = 0;
  bool exact = true;
  // The date most of the log's dated lines carry; none without a dated line.
  std::optional<CalendarDate> linesDate;
};

// Remembers the totals when it is made; each logDone takes that log's
// counts and remembers the new totals. Feed it readDayLogs' logDone.
class DayCounter {
 public:
  DayCounter(const StatsConfig& config, const LogState& state);
  void logDone(const DayLogEnd& end);
  const std::vector<DayCounts>& days() const { return days_; }

 private:
  const StatsConfig& config_;
  const LogState& state_;
  std::vector<float> doorTotals_;
  HourTable hourTotals_{};
  bool exact_ = true;
  std::vector<DayCounts> days_;
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_DAY_COUNTS_H_
