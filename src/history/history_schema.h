// The history database's schema, as one SQL text: the recording run creates
// a missing database with it, and the reports read what it describes. A
// change to it is a new user_version, never an edit of version 1.
#ifndef KESTRAMO_HISTORY_HISTORY_SCHEMA_H_
#define KESTRAMO_HISTORY_HISTORY_SCHEMA_H_

namespace kestramo {

inline constexpr int kHistorySchemaVersion = 1;

inline constexpr char kHistorySchema[] = R"sql(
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

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_SCHEMA_H_
