#include "history/history_recorder.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "history/history_store.h"
#include "logs/day_dates.h"
#include "platform/database_files.h"
#include "text/cp437.h"
#include "text/failure.h"

namespace kestramo {

namespace {

[[noreturn]] void refuse(int number, std::string reason) {
  throw Failure(number, std::move(reason));
}

// The log's own name: the run names it with the log directory before it,
// which ends in a backslash.
std::string_view logNameOf(std::string_view name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The days into an open write transaction, each under the date it stands
// for (logs/day_dates.h). A day that was read replaces every row of its
// date; a day whose log was missing, or whose date a later log of the run
// holds, leaves its date alone.
RecordedDates writeDays(StoreWriter& db, const std::vector<DayCounts>& days,
                        const CalendarDate& runDate) {
  const std::string recordedOn = IsoDateText(runDate);
  const std::vector<DayDate> decided = dayDates(days, runDate);
  std::set<std::string> dates;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayCounts& day = days[i];
    if (!decided[i].recorded) continue;
    RecordedDay rows;
    rows.date = IsoDateText(decided[i].date);
    dates.insert(rows.date);
    rows.logName = logNameOf(day.logName);
    rows.linesRead = day.linesRead;
    rows.unshown = day.unshown;
    rows.recordedOn = recordedOn;
    // Doors whose names differ only in case match the same lines, so they
    // have the same launches: one row keeps them, under the first spelling.
    std::set<std::string> programs;
    for (const DoorDayCount& door : day.doors) {
      if (!programs.insert(upperAscii(door.programFileName)).second) continue;
      rows.doors.push_back({cp437TextToUtf8(door.programFileName),
                            cp437TextToUtf8(door.displayName), door.launches});
    }
    for (int hour = 0; hour < 24; ++hour) {
      rows.hours[static_cast<std::size_t>(hour)] = day.hours[static_cast<std::size_t>(hour)];
    }
    db.replaceDay(rows);
  }
  return {std::vector<std::string>(dates.begin(), dates.end())};
}

}  // namespace

BoardRecord boardRecordOf(const RecordingBoard& board) {
  return {cp437TextToUtf8(board.title), cp437TextToUtf8(board.logDirectory)};
}

HistoryRecorder::HistoryRecorder(std::string file, int waitMilliseconds, bool boardMoved)
    : file_(std::move(file)), waitMilliseconds_(waitMilliseconds), boardMoved_(boardMoved) {
  hostPath_ = databaseHostPath(file_);
}

RecordedDates HistoryRecorder::record(const std::vector<DayCounts>& days,
                                      const CalendarDate& runDate, const RecordingBoard& board) {
  for (const DayCounts& day : days) {
    if (day.found && !day.exact) {
      refuse(kOverflow, "a count reached 16777216, beyond which the board's totals lose launches");
    }
  }
  HistoryStore store(file_, HistoryStore::Access::kWrite, waitMilliseconds_);
  RecordedDates recorded;
  store.write([&](StoreWriter& db) {
    db.claimBoard(boardRecordOf(board), IsoDateText(runDate), boardMoved_);
    recorded = writeDays(db, days, runDate);
  });
  return recorded;
}

}  // namespace kestramo
