// kestramo-history's command line: the history database, then what to
// write from it. Bulletins, tables and the page named with a file are
// written as the nightly bulletins are, whole or not at all; a table or the
// page without one goes to standard output. A problem is told in one line
// on standard error; nothing this program does creates or changes the
// database.
#ifndef KESTRAMO_HISTORY_HISTORY_COMMAND_H_
#define KESTRAMO_HISTORY_HISTORY_COMMAND_H_

#include <span>
#include <string>

#include "platform/platform.h"

namespace kestramo {

std::string historyUsageText();

// The longest period a bulletin or table may cover, in days: a century.
inline constexpr long kMaxHistoryDays = 36525;

// arguments: those after the program name. The platform gives KESTRAMO.DAT
// and the bulletin files, standard output (which tells whether it dropped
// anything) and standard error. Returns the exit
// status: 0; 1 when the database, the configuration, a bulletin or standard
// output fails; 2 for a command line that is not understood.
int runHistoryReports(std::span<const std::string> arguments, Platform& platform);

}  // namespace kestramo

#endif  // KESTRAMO_HISTORY_HISTORY_COMMAND_H_
