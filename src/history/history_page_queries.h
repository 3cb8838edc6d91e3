// The history page's questions to the store, through the store's own
// statements only, answered as the page's model.
#ifndef KESTRAMO_HISTORY_HISTORY_PAGE_QUERIES_H_
#define KESTRAMO_HISTORY_HISTORY_PAGE_QUERIES_H_

#include <string>

#include "history/history_page_model.h"
#include "history/history_store.h"

namespace kestramo {

// newest: the newest recorded day (YYYY-MM-DD), of a store that
// checkStoredValues passed (history/stored_values.h). On any other store
// the model may be nonsense, but every sum is range-checked before use.
HistoryPageModel historyPageModel(const HistoryStore& store, const std::string& newest);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_PAGE_QUERIES_H_
