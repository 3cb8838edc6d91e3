// The history as one web page for the board's site: launches per day over
// the last 90 days, every door over 7, 30 and 365 days with its trend, the
// busy hours of each weekday and the doors nobody opened in 30 days. Like
// the bulletins' page it is self-contained (inline CSS and SVG, no script,
// nothing fetched), in the PC palette, and the same bytes for the same
// database: every period ends on the newest recorded day, not on today.
#ifndef KESTRAMO_HISTORY_HISTORY_PAGE_H_
#define KESTRAMO_HISTORY_HISTORY_PAGE_H_

#include <string>

#include "history/history_store.h"

namespace kestramo {

// newest: the newest recorded day (YYYY-MM-DD).
std::string historyPage(const HistoryStore& db, const std::string& newest);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_PAGE_H_
