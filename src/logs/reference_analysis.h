// The line analysis written as a straightforward reading of the rules, one
// line and one door at a time. The program reads with LineAnalyser (fast/);
// this one is the yardstick that the tests and the reference build hold it to. Same
// counts, same console output, same failures.
#ifndef KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_
#define KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_

#include <memory>
#include <string>
#include <string_view>

#include "config/stats_config.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"

namespace kestramo {

class ReferenceLineAnalyser final : public DayLogReader {
 public:
  ReferenceLineAnalyser(StatsConfig& config, LogState& state);

  // Counts one line: door credits, the top door, the hour table. Failure 6
  // when the keyword stands so far right that the search start overflows.
  void analyseLine(std::string_view line);

  void readDayLog(Console& console, InputChannels& inputs) override;

 private:
  void creditDoors(std::string_view line, int keywordPosition);
  void countHour(std::string_view line);
  void showMark(Console& console);

  StatsConfig& config_;
  LogState& state_;
};

// The reader a build made to check the program against uses for its run.
std::unique_ptr<DayLogReader> makeReferenceReader(StatsConfig& config, LogState& state);

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_REFERENCE_ANALYSIS_H_
