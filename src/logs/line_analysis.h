// The classification and counting of day log lines: the door keyword and the
// "Opened" prefix, the doors named in the line, the hour of the line, and the
// spinning progress mark. This is the program's hot path.
#ifndef KESTRAMO_LOGS_LINE_ANALYSIS_H_
#define KESTRAMO_LOGS_LINE_ANALYSIS_H_

#include <string>
#include <string_view>

#include "config/configuration.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/log_state.h"

namespace kestramo {

class LineAnalyser {
 public:
  LineAnalyser(StatsConfig& config, LogState& state);

  // Counts one line: door credits, the top door, the hour table. Failure 6
  // when the keyword stands so far right that the search start overflows.
  void analyseLine(std::string_view line);

 private:
  void creditDoors(std::string_view line, int keywordPosition);
  void countHour(std::string_view line);

  StatsConfig& config_;
  LogState& state_;
  std::string searchText_;  // reused for every counted line
};

// Reads channel 1 to its end, advancing the progress mark every third line
// of the run and analysing each line. Does not close the channel.
void analyseDayLog(Console& console, InputChannels& inputs, LineAnalyser& analyser,
                   LogState& state);

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_LINE_ANALYSIS_H_
