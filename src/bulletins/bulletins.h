// The time usage bulletin (one line per hour with a bar) and the door usage
// bulletin (one line per door and the most popular door), each written on
// channel 2 and announced on the console.
#ifndef KESTRAMO_BULLETINS_BULLETINS_H_
#define KESTRAMO_BULLETINS_BULLETINS_H_

#include <string>

#include "bulletins/bulletin_header.h"
#include "config/stats_config.h"
#include "io/console.h"
#include "io/report_writer.h"
#include "logs/log_state.h"

namespace kestramo {

// False when no day log was read: the console then shows the no-data
// message and no bulletin is touched. Sets currentFileName before the open.
// Failures of the report writer (76, 64, 61, ...) leave through the exception.
bool writeTimeBulletin(Console& console, ReportWriter& writer, const StatsConfig& config,
                       const LogState& state, const BulletinHeader& header,
                       std::string& currentFileName);

void writeDoorBulletin(Console& console, ReportWriter& writer, const StatsConfig& config,
                       const LogState& state, const BulletinHeader& header,
                       std::string& currentFileName);

// The bulletin alone, on channel 2 already open, then the channel's close:
// the same bytes for whatever counts state and config.doorTable hold, so a
// bulletin of counts kept elsewhere matches the nightly one.
void writeTimeBulletinLines(ReportWriter& writer, const StatsConfig& config, const LogState& state,
                            const BulletinHeader& header);
void writeDoorBulletinLines(ReportWriter& writer, const StatsConfig& config, const LogState& state,
                            const BulletinHeader& header);

}  // namespace kestramo

#endif  // KESTRAMO_BULLETINS_BULLETINS_H_
