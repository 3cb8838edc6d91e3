// The counts of a run as one JSON document for scripts (--json FILE): what
// both bulletins show, and each day log's own counts beside the run's. Its
// form is docs/kestramo-run.schema.json; a change that a script could trip
// over is a new kJsonCountsVersion.
#ifndef KESTRAMO_RUN_JSON_COUNTS_H_
#define KESTRAMO_RUN_JSON_COUNTS_H_

#include <string>
#include <vector>

#include "bulletins/bulletin_header.h"
#include "config/stats_config.h"
#include "logs/day_counts.h"
#include "logs/log_state.h"
#include "text/text_ops.h"

namespace kestramo {

inline constexpr int kJsonCountsVersion = 2;

// What a run that wrote both bulletins knows, read only.
struct RunCounts {
  const StatsConfig& config;
  const LogState& state;
  const BulletinHeader& header;
  float dayCount;
  CalendarDate runDate;  // the date the period line states
  const std::vector<DayCounts>& days;
};

// The document in UTF-8, ended by a line end; the same counts always give
// the same bytes.
std::string jsonCountsDocument(const RunCounts& run);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_JSON_COUNTS_H_
