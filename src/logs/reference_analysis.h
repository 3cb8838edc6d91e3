// The line analysis written as a straightforward reading of the rules, one
// line and one door at a time. The program uses LineAnalyser; this one is
// the yardstick that the tests and the reference build hold it to. Same
// counts, same console output, same failures.
#ifndef KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_
#define KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_

#include <string>
#include <string_view>

#include "config/stats_config.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/log_state.h"

namespace kestramo {

class ReferenceLineAnalyser {
 public:
  ReferenceLineAnalyser(StatsConfig& config, LogState& state);

  // Counts one line: door credits, the top door, the hour table. Failure 6
  // when the keyword stands so far right that the search start overflows.
  void analyseLine(std::string_view line);

 private:
  void creditDoors(std::string_view line, int keywordPosition);
  void countHour(std::string_view line);

  StatsConfig& config_;
  LogState& state_;
};

// Reads channel 1 to its end, advancing the progress mark every third line
// of the run and analysing each line. Does not close the channel.
void analyseDayLogReference(Console& console, InputChannels& inputs,
                            ReferenceLineAnalyser& analyser, LogState& state);

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_
