// The recorded days of a period, oldest first, each with its door rows and
// its 24 hours, read one day at a time so that ten years of a large board
// pass through in the memory of one day.
#ifndef KESTRAMO_HISTORY_RECORDED_DAYS_H_
#define KESTRAMO_HISTORY_RECORDED_DAYS_H_

#include "history/history_store.h"

namespace kestramo {

class RecordedDays {
 public:
  RecordedDays(const HistoryStore& db, const HistoryPeriod& period);
  // Fills day with the next day; false after the last.
  bool next(RecordedDay& day);

 private:
  StoreQuery days_;
  StoreQuery doors_;
  StoreQuery hours_;
  bool doorRow_;
  bool hourRow_;
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_RECORDED_DAYS_H_
