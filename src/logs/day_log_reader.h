// How the lines of one day log are read and counted. The day-log sequence
// takes one reader for the whole run: ReferenceLineAnalyser, the rules as
// they read, or the program's LineAnalyser (fast/), which the differential
// tests hold to it. Both give the same counts, console output and failures.
#ifndef KESTRAMO_LOGS_DAY_LOG_READER_H_
#define KESTRAMO_LOGS_DAY_LOG_READER_H_

#include "io/console.h"
#include "io/input.h"
#include "logs/line_dates.h"

namespace kestramo {

class DayLogReader {
 public:
  virtual ~DayLogReader() = default;
  // Reads channel kLogChannel to its end, advancing the progress mark every
  // third line of the run and counting each line into the configuration and
  // state the reader was made with. Does not close the channel. The
  // failures of the reads and of the lines leave through the exception.
  virtual void readDayLog(Console& console, InputChannels& inputs) = 0;

  // With dates wanted, readDayLog also gathers the dates the log's lines
  // carry into lineDates(), afresh for each log. Only the history and the
  // JSON counts need them, so the bulletins' run leaves them alone.
  void wantDates(bool wanted) { datesWanted_ = wanted; }
  const LineDates& lineDates() const { return dates_; }

 protected:
  bool datesWanted_ = false;
  LineDates dates_;
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_DAY_LOG_READER_H_
