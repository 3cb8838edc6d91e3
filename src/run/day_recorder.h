// Where a run keeps its days beyond the week when asked to (--history). The
// run hands every day log of its period over once, after both bulletins are
// written; what to keep of each is the recorder's business.
#ifndef KESTRAMO_RUN_DAY_RECORDER_H_
#define KESTRAMO_RUN_DAY_RECORDER_H_

#include <string>
#include <vector>

#include "logs/day_counts.h"
#include "text/text_ops.h"

namespace kestramo {

// The board whose days a run records, as its KESTRAMO.DAT and the run name
// it (code page 437): its first title line, and its log directory in full
// as the board resolves it (C:\BBS\LOGS).
struct RecordingBoard {
  std::string title;
  std::string logDirectory;
};

// What one recording stored: the dates its days were stored under
// (yyyy-mm-dd), each once, oldest first.
struct RecordedDates {
  std::vector<std::string> dates;
};

class DayRecorder {
 public:
  virtual ~DayRecorder() = default;
  // The store as the command line named it, and the file on this host, for
  // the diagnostic line.
  virtual std::string name() const = 0;
  virtual std::string hostPath() const = 0;
  // Records the days of board's run dated runDate and tells which dates
  // were stored, or throws a Failure with its reason and leaves the store
  // as it was.
  virtual RecordedDates record(const std::vector<DayCounts>& days, const CalendarDate& runDate,
                               const RecordingBoard& board) = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_RUN_DAY_RECORDER_H_
