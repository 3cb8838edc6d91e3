// The recorded days of a period, oldest first, each with its door rows and
// its 24 hours, read one day at a time so that ten years of a large board
// pass through in the memory of one day.
#ifndef KESTRAMO_HISTORY_RECORDED_DAYS_H_
#define KESTRAMO_HISTORY_RECORDED_DAYS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_bulletins.h"
#include "history/history_database.h"

namespace kestramo {

struct DoorLaunches {
  std::string program;
  std::string displayName;
  std::int64_t launches = 0;
};

struct RecordedDay {
  std::string date;
  std::string logName;
  std::int64_t linesRead = 0;
  std::int64_t unshown = 0;
  std::string recordedOn;
  std::vector<DoorLaunches> doors;  // by program file name
  // Index 0 is the hour from midnight; an hour without a row counts 0.
  std::array<std::int64_t, 24> hours{};
};

class RecordedDays {
 public:
  RecordedDays(const HistoryDatabase& db, const HistoryPeriod& period);
  // Fills day with the next day; false after the last.
  bool next(RecordedDay& day);

 private:
  Query days_;
  Query doors_;
  Query hours_;
  bool doorRow_;
  bool hourRow_;
};

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_RECORDED_DAYS_H_
