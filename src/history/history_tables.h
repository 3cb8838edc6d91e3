// The recorded days as tables for spreadsheets and scripts, on standard
// output: CSV (one row per door and per hour of each day) and JSON (one
// object per day). Both are written as the days are read, so their size
// does not depend on the memory.
#ifndef KESTRAMO_HISTORY_HISTORY_TABLES_H_
#define KESTRAMO_HISTORY_HISTORY_TABLES_H_

#include <string>
#include <string_view>

#include "history/history_bulletins.h"
#include "history/history_store.h"
#include "platform/platform.h"

namespace kestramo {

// Text for the screen, handed on in large blocks rather than per row.
class OutputBuffer {
 public:
  explicit OutputBuffer(Screen& screen) : screen_(screen) {}
  ~OutputBuffer() { flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  OutputBuffer& operator<<(std::string_view text);
  void flush();

 private:
  Screen& screen_;
  std::string buffer_;
};

// date,kind,program,display_name,hour,launches with CR LF line ends: for
// each day its doors (kind door, hour empty), then its 24 hours (kind hour,
// 0 the hour from midnight, program and name empty).
void writeCsvTable(const HistoryStore& db, const HistoryPeriod& period, OutputBuffer& out);

// {"format":"kestramo-history","version":1,"first":...,"last":...,"days":[...]}
// with one day object a line; the form is docs/kestramo-history.schema.json.
void writeJsonTable(const HistoryStore& db, const HistoryPeriod& period, OutputBuffer& out);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csvField(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_TABLES_H_
