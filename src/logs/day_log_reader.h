// How the lines of one day log are read and counted. The day-log sequence
// takes one reader for the whole run: ReferenceLineAnalyser, the rules as
// they read, or the program's LineAnalyser (fast/), which the differential
// tests hold to it. Both give the same counts, console output and failures.
#ifndef KESTRAMO_LOGS_DAY_LOG_READER_H_
#define KESTRAMO_LOGS_DAY_LOG_READER_H_

#include "io/console.h"
#include "io/input.h"

namespace kestramo {

class DayLogReader {
 public:
  virtual ~DayLogReader() = default;
  // Reads channel kLogChannel to its end, advancing the progress mark every
  // third line of the run and counting each line into the configuration and
  // state the reader was made with. Does not close the channel. The
  // failures of the reads and of the lines leave through the exception.
  virtual void readDayLog(Console& console, InputChannels& inputs) = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_DAY_LOG_READER_H_
