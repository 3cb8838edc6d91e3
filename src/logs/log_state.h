// What the day logs leave for the bulletins, and the counters that run on
// across the logs of one run. Every number is a single, as the board keeps it.
#ifndef KESTRAMO_LOGS_LOG_STATE_H_
#define KESTRAMO_LOGS_LOG_STATE_H_

#include <array>
#include <string>

namespace kestramo {

inline constexpr int kLogChannel = 1;

// Cells 1 to 24 are the hours of the day (24 is the hour from midnight);
// cell 0 only takes readings that round to 0 without being 0.
using HourTable = std::array<float, 25>;
inline constexpr int kLastCell = 24;

// The hour a counted line stands in, from the hour its time names or the
// current one it carries on: 0 (a reading of 0, or no time yet in the run)
// is the hour from midnight, kept as 24.
inline float countedHour(float hour) { return hour == 0 ? static_cast<float>(kLastCell) : hour; }

// From 2^24 on, adding one to a single no longer changes it: a count that
// reaches it stops there, and below it every count is exact.
inline constexpr float kExactCountLimit = 16777216;  // 2^24

// How a time's line ends: in "AM", in "PM" (either case) or in neither.
enum class HalfOfDay { kNone, kAm, kPm };

// The hour of the day a time's reading names: 12 pm is noon, 12 am the
// hour from midnight (0), any other pm reading 12 hours on. Every reader of
// the logs turns its readings into hours here.
template <typename Hour>
Hour hourOfDay(Hour reading, HalfOfDay half) {
  if (half == HalfOfDay::kPm) return reading == 12 ? reading : reading + 12;
  if (half == HalfOfDay::kAm && reading == 12) return 0;
  return reading;
}

struct LogState {
  float dayIndex = 0;
  std::string logFileName;
  float dataFound = 0;  // -1 once any day log was opened
  float lineCount = 0;
  // lineCount when the day log being read was opened: a failure then names
  // its line within that log.
  float lineCountAtOpen = 0;
  float markPosition = 0;
  float markColour = 0;
  float currentHour = 0;
  float topDoorCount = 0;
  std::string topDoorName;
  float topHourCount = 0;
  HourTable hours{};
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_LOG_STATE_H_
