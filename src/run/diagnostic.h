// The one line on standard error after a Critical Error, in the usual Unix
// form, so that a sysop reading the cron mail can tell what to fix:
//
//   kestramo: <what failed>: <board name> (<host path>): <reason> (<error>)
//
// The console's messages stay as they are; this line adds the cause. A
// failure after both bulletins were written (the JSON counts, the history)
// is no Critical Error, and its line ends with the reason.
#ifndef KESTRAMO_RUN_DIAGNOSTIC_H_
#define KESTRAMO_RUN_DIAGNOSTIC_H_

#include <string>
#include <string_view>

namespace kestramo {

struct Diagnostic {
  std::string whatFailed;  // "reading the configuration"
  std::string boardName;   // as KESTRAMO.DAT writes it
  std::string hostPath;    // the file on this host; empty when none was reached
  std::string reason;      // the host's reason, or the failure in plain words
  std::string error;       // "Critical Error 75"; empty for a failure after the bulletins
};

// Without a line end. Every byte outside printable ASCII appears as \xNN,
// so neither a name in the configuration nor a host path can send control
// sequences to the terminal. An empty board name is shown as "".
std::string diagnosticLine(const Diagnostic& diagnostic);

// A failure number in plain words, for a failure the host gave no reason for.
std::string failureMeaning(int failure);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_DIAGNOSTIC_H_
