// The classification and counting of day log lines: the door keyword and the
// "Opened" prefix, the doors named in the line, the hour of the line, and the
// spinning progress mark. This is the program's hot path: it takes whole
// blocks of lines from the reader's buffer and looks for the keyword over a
// block at a time, but counts, draws and fails line by line, exactly as
// ReferenceLineAnalyser does.
#ifndef KESTRAMO_LOGS_LINE_ANALYSIS_H_
#define KESTRAMO_LOGS_LINE_ANALYSIS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/door_matcher.h"
#include "logs/log_state.h"

namespace kestramo {

class LineAnalyser {
 public:
  // Keeps references to config and state, which must outlive it. The door
  // table may change between calls (it is indexed again when it does).
  LineAnalyser(StatsConfig& config, LogState& state);
  ~LineAnalyser();

  // Counts one line: door credits, the top door, the hour table. Failure 6
  // when the keyword stands so far right that the search start overflows.
  void analyseLine(std::string_view line);

  // Reads channel 1 to its end, advancing the progress mark every third line
  // of the run and analysing each line. Does not close the channel.
  void analyseDayLog(Console& console, InputChannels& inputs);

 private:
  void prepare();
  void showMark(Console& console);
  // keyword: where "door" first starts in the line, or nullptr.
  void countLine(const char* line, std::size_t length, const char* keyword);
  void creditDoors(std::string_view searchText);
  void credit(int door);
  void countHour(const char* line, std::size_t length);

  StatsConfig& config_;
  LogState& state_;
  DoorMatcher matcher_;
  // Door counts only grow, and every counted line leaves topDoorCount at the
  // largest of them; only when a caller set them otherwise must a line look
  // at every door.
  bool checkEveryDoor_ = false;
  int topDoor_ = -1;       // the door whose display name topDoorName holds; -1: not known
  int currentCell_ = -1;   // RoundToInt(currentHour) when it is a cell; -1: not known
  std::unique_ptr<LineBatch> batch_;
  std::string line_;  // a line that readLine had to assemble
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_LINE_ANALYSIS_H_
