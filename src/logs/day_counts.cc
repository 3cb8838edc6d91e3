/*
 * Keeps a snapshot of the running totals and subtracts it after each log, which leaves what that
 * log alone added. The constructor takes the first snapshot, so launches counted before it belong
 * to no log. logDone then moves the snapshot on, so it has to run after a log's lines are counted
 * and before the next log adds its own.
 */
#include "logs/day_counts.h"

#include <cstddef>
#include <utility>

namespace kestramo {

namespace {

std::int64_t difference(float after, float before) {
  return static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before);
}

}  // namespace

DayCounter::DayCounter(const StatsConfig& config, const LogState& state)
    : config_(config), state_(state), hourTotals_(state.hours) {
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    doorTotals_.push_back(config.doorTable[static_cast<std::size_t>(door)].usageCount);
  }
}

void DayCounter::logDone(const DayLogEnd& end) {
  DayCounts day;
  day.dayIndex = end.dayIndex;
  day.logName = end.name;
  day.found = end.found;
  day.linesRead = static_cast<std::int64_t>(end.linesRead);
  day.linesDate = end.linesDate;
  if (!(state_.lineCount < kExactCountLimit)) exact_ = false;
  // doorTotals_ counts from 0 and the door table from 1, hence k + 1.
  for (std::size_t k = 0; k < doorTotals_.size(); ++k) {
    const DoorRecord& door = config_.doorTable[k + 1];
    if (!(door.usageCount < kExactCountLimit)) exact_ = false;
    day.doors.push_back(
        {door.programFileName, door.displayName, difference(door.usageCount, doorTotals_[k])});
    doorTotals_[k] = door.usageCount;
  }
  for (std::size_t cell = 0; cell < hourTotals_.size(); ++cell) {
    if (!(state_.hours[cell] < kExactCountLimit)) exact_ = false;
    const std::int64_t added = difference(state_.hours[cell], hourTotals_[cell]);
    if (cell == 0) {
      day.unshown = added;
    } else {
      // The remainder turns cell 24 into hour 0 (24 % 24) and leaves cells 1 to 23 in place.
      day.hours[cell % static_cast<std::size_t>(kLastCell)] = added;
    }
  }
  hourTotals_ = state_.hours;
  // A total stuck at 2^24 stays stuck, so every later log is inexact too.
  day.exact = exact_;
  days_.push_back(std::move(day));
}

}  // namespace kestramo
