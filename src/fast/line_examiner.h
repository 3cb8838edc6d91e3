// What one day log line says, found without touching any counter: whether
// it counts, the doors it names, and what it does to the hour.
#ifndef KESTRAMO_FAST_LINE_EXAMINER_H_
#define KESTRAMO_FAST_LINE_EXAMINER_H_

#include <cstddef>
#include <cstdint>

#include "config/stats_config.h"
#include "fast/door_matcher.h"

namespace kestramo {

struct LineFacts {
  enum class Hour : std::uint8_t {
    kCarried,  // no time: the line counts in the hour of the last good line
    kTime,     // a time naming an hour: value becomes the current hour
    kNone,     // a time naming no hour: the line counts in no hour
  };
  bool counted = false;
  // 6 when the keyword stands so far right that the search start overflows:
  // the line fails before it credits anything. 0 for none.
  int startFailure = 0;
  // The failure that reading the time raised, after the doors were found
  // (they are credited before the failure leaves the line); 0 for none.
  int hourFailure = 0;
  Hour hour = Hour::kCarried;
  int cell = 0;
  float value = 0;
  DoorSet doors;
};

// The keyword, the prefix, the search text, the doors and the time of a
// line. Holds its own copy of the door names (see useDoors).
class LineExaminer {
 public:
  // Indexes the door table again when its names changed.
  void useDoors(const StatsConfig& config);
  // keyword: where "door" first starts in the line, or nullptr. Raises
  // nothing: the line's failures are kept in facts for the caller to raise
  // in their turn.
  void examine(const char* line, std::size_t length, const char* keyword, LineFacts& facts);

 private:
  // colons: where the line's colons stand, when the line is short enough
  // for a mask; nullptr to search for them.
  void examineHour(const char* line, std::size_t length, const ByteMask128* colons,
                   LineFacts& facts) const;

  DoorMatcher matcher_;
};

}  // namespace kestramo

#endif  // KESTRAMO_FAST_LINE_EXAMINER_H_
