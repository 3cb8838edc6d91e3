// The history database's schema: the recording run creates a missing
// database with it, and the reports read what it describes. SQLite keeps
// each CREATE statement as it was written, comments and all, and the store
// is compared with these texts byte for byte before it is used: a table's
// text is therefore never edited once released, and a change is a new
// user_version whose statements are added to the old ones.
#ifndef KESTRAMO_HISTORY_HISTORY_SCHEMA_H_
#define KESTRAMO_HISTORY_HISTORY_SCHEMA_H_

#include <string>

namespace kestramo {

inline constexpr int kHistorySchemaVersion = 2;

// Version 1: the days, their doors and their hours.
inline constexpr char kHistorySchemaVersion1[] = R"sql(
-- KESTRAMO history, schema version 1 (PRAGMA user_version = 1).
CREATE TABLE day (
  date        TEXT PRIMARY KEY,   -- YYYY-MM-DD: the run's date minus the log's day index
  log_name    TEXT NOT NULL,      -- the day log as the run named it, e.g. SYSOP3.LOG
  lines_read  INTEGER NOT NULL,   -- lines of that log
  unshown     INTEGER NOT NULL,   -- launches in the hour cell the time bulletin does not show (cell 0)
  recorded_on TEXT NOT NULL       -- YYYY-MM-DD of the run that recorded the day
) WITHOUT ROWID;
CREATE TABLE door_day (
  date         TEXT NOT NULL REFERENCES day(date) ON DELETE CASCADE,
  program      TEXT NOT NULL,     -- program file name as the board matches it (UTF-8)
  display_name TEXT NOT NULL,     -- the door's display name that day (UTF-8)
  launches     INTEGER NOT NULL,
  PRIMARY KEY (date, program)
) WITHOUT ROWID;
CREATE TABLE hour_day (
  date     TEXT NOT NULL REFERENCES day(date) ON DELETE CASCADE,
  hour     INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),  -- 0 is the hour from midnight (the board's cell 24)
  launches INTEGER NOT NULL,
  PRIMARY KEY (date, hour)
) WITHOUT ROWID;
)sql";

// Version 2 adds the board the store belongs to, so that a run of another
// board is refused instead of replacing this board's days.
inline constexpr char kHistoryBoardTable[] = R"sql(
CREATE TABLE board (
  id            INTEGER PRIMARY KEY CHECK (id = 1),  -- one board to a store
  name          TEXT NOT NULL,  -- the first title line of its KESTRAMO.DAT, as last recorded (UTF-8)
  log_directory TEXT NOT NULL,  -- its log directory in full, as the board names it (UTF-8)
  made_on       TEXT NOT NULL   -- YYYY-MM-DD of the run that first recorded the board
);
)sql";

// The whole schema of the version this program writes. Made when asked
// for, not when the program is loaded, where memory that runs out could
// not be told as a failure.
inline std::string historySchema() {
  return std::string(kHistorySchemaVersion1) + kHistoryBoardTable;
}

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_SCHEMA_H_
