// The nightly bulletins made from recorded days instead of day logs: the
// counts of a period as one run over those days' logs would leave them, so
// that the bulletin writers give the same bytes. The store is one that
// checkStoredValues (history/stored_values.h) passed; it gives only counts,
// and every name in the bulletins is KESTRAMO.DAT's.
#ifndef KESTRAMO_HISTORY_HISTORY_BULLETINS_H_
#define KESTRAMO_HISTORY_HISTORY_BULLETINS_H_

#include <string>
#include <string_view>

#include "config/stats_config.h"
#include "history/history_store.h"
#include "logs/log_state.h"
#include "text/text_ops.h"

namespace kestramo {

// Fills the usage count of every door of config (each door takes the
// launches recorded under its program file name, letters compared without
// case as the board compares them) and returns the hour table with cell 0,
// the top counts and the most popular door. Of doors tied for the most
// launches the first in KESTRAMO.DAT is named: a day's counts no longer
// tell which door reached the count first.
LogState historyCounts(const HistoryStore& db, const HistoryPeriod& period, StatsConfig& config);

// The key a stored program (UTF-8) and a door of KESTRAMO.DAT (code page
// 437) are matched by: the name in UTF-8 with a to z upper-cased, as the
// board compares them.
std::string storedProgramKey(std::string_view utf8);
std::string listedProgramKey(std::string_view cp437);

// YYYY-MM-DD as the date of the bulletins' period line. Throws a Failure
// for any other text.
CalendarDate calendarDateOf(const std::string& date);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_BULLETINS_H_
