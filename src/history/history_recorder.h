// The nightly run's side of the history database: every day log the run
// read becomes the rows of the date it stands for, all in one transaction,
// so that a day read again replaces what an earlier run stored of it and
// nothing is ever counted twice. The database is opened where the command
// line names it, as a host path, through the store (history/history_store.h);
// a missing one is built aside and put in place whole, so a file of that
// name is always a complete history.
#ifndef KESTRAMO_HISTORY_HISTORY_RECORDER_H_
#define KESTRAMO_HISTORY_HISTORY_RECORDER_H_

#include <string>
#include <vector>

#include "history/history_store.h"
#include "logs/day_counts.h"
#include "run/day_recorder.h"
#include "text/text_ops.h"

namespace kestramo {

// How long a run waits for another program that is writing the database
// (or reading it while this run commits) before it gives up.
inline constexpr int kHistoryWaitMilliseconds = 5000;

class HistoryRecorder final : public DayRecorder {
 public:
  // boardMoved: the sysop says the board has moved to the log directory it
  // now has, so that a store of its old one is still its own.
  explicit HistoryRecorder(std::string file, int waitMilliseconds = kHistoryWaitMilliseconds,
                           bool boardMoved = false);
  std::string name() const override { return file_; }
  std::string hostPath() const override { return hostPath_; }
  RecordedDates record(const std::vector<DayCounts>& days, const CalendarDate& runDate,
                       const RecordingBoard& board) override;

 private:
  std::string file_;  // as the command line gave it
  std::string hostPath_;
  int waitMilliseconds_;
  bool boardMoved_;
};

// The board's record in a store, in the store's UTF-8.
BoardRecord boardRecordOf(const RecordingBoard& board);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_RECORDER_H_
