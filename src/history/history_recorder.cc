#include "history/history_recorder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The rows of one day log under date. Doors whose names differ only in
// case match the same lines, so they have the same launches: one row keeps
// them, under the first spelling.
RecordedDay rowsOf(const DayCounts& day, const std::string& date, const std::string& recordedOn) {
  RecordedDay rows;
  rows.date = date;
  rows.logName = logNameOf(day.logName);
  rows.linesRead = day.linesRead;
  rows.unshown = day.unshown;
  rows.recordedOn = recordedOn;
  std::set<std::string> programs;
  for (const DoorDayCount& door : day.doors) {
    if (!programs.insert(upperAscii(door.programFileName)).second) continue;
    rows.doors.push_back(
        {cp437TextToUtf8(door.programFileName), cp437TextToUtf8(door.displayName), door.launches});
  }
  // By program, as the store gives them back.
  std::sort(rows.doors.begin(), rows.doors.end(),
            [](const DoorLaunches& a, const DoorLaunches& b) { return a.program < b.program; });
  for (int hour = 0; hour < 24; ++hour) {
    rows.hours[static_cast<std::size_t>(hour)] = day.hours[static_cast<std::size_t>(hour)];
  }
  return rows;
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
    if (!decided[i].recorded) continue;
    const std::string date = IsoDateText(decided[i].date);
    dates.insert(date);
    db.replaceDay(rowsOf(days[i], date, recordedOn));
  }
  return {std::vector<std::string>(dates.begin(), dates.end())};
}

bool sameCounts(const RecordedDay& a, const RecordedDay& b) {
  if (a.linesRead != b.linesRead || a.unshown != b.unshown || a.hours != b.hours ||
      a.doors.size() != b.doors.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.doors.size(); ++k) {
    const DoorLaunches& x = a.doors[k];
    const DoorLaunches& y = b.doors[k];
    if (x.program != y.program || x.displayName != y.displayName || x.launches != y.launches) {
      return false;
    }
  }
  return true;
}

// The days of an import, each against what the store holds of its date.
class ImportedDays final : public DayImport::Days {
 public:
  ImportedDays(const HistoryStore& store, StoreWriter& writer, std::string recordedOn)
      : store_(store), writer_(writer), recordedOn_(std::move(recordedOn)) {}

  DayImport::Outcome offer(const DayCounts& day, const CalendarDate& date) override {
    using Outcome = DayImport::Outcome;
    const std::string key = IsoDateText(date);
    RecordedDay rows = rowsOf(day, key, recordedOn_);
    const std::optional<std::int64_t> lines = writer_.storedLinesRead(key);
    if (!lines) {
      writer_.replaceDay(rows);
      return Outcome::kImported;
    }
    // A log only grows: one with fewer lines than the stored day is an
    // earlier copy of it.
    if (*lines > day.linesRead) return Outcome::kKept;
    // The same counts again leave the rows as they are, so that an archive
    // imported twice leaves the store row for row the same.
    if (*lines == day.linesRead) {
      RecordedDays stored(store_, {key, key});
      RecordedDay held;
      if (stored.next(held) && sameCounts(held, rows)) return Outcome::kKept;
    }
    writer_.replaceDay(rows);
    return Outcome::kReplaced;
  }

 private:
  const HistoryStore& store_;
  StoreWriter& writer_;
  std::string recordedOn_;
};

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

void HistoryRecorder::importDays(const CalendarDate& importDate, const RecordingBoard& board,
                                 const std::function<void(Days&)>& work) {
  HistoryStore store(file_, HistoryStore::Access::kWrite, waitMilliseconds_);
  bool worked = false;
  store.write([&](StoreWriter& db) {
    // The logs are read once: a store another program made while they
    // were read cannot be given them again.
    if (worked) {
      refuse(kPathFileAccessError,
             "another program made the database during the import; nothing was imported");
    }
    worked = true;
    db.claimBoard(boardRecordOf(board), IsoDateText(importDate), boardMoved_);
    ImportedDays days(store, db, IsoDateText(importDate));
    work(days);
  });
}

}  // namespace kestramo
