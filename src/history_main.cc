// kestramo-history: reports from the history that kestramo --history keeps.
#include <string>
#include <vector>

#include "history/history_command.h"
#include "platform/host.h"
#include "run/outermost_call.h"

// The arguments and the platform are made inside the call, so what they throw passes through it as
// well. Host preparation comes first, and its failure ends the program with its own status.
int main(int argc, char** argv) {
  return kestramo::outermostCall("kestramo-history: out of memory (Critical Error 14)\n", [&] {
    if (!kestramo::prepareHostProcess()) return kestramo::kHostUnpreparedStatus;
    const std::vector<std::string> arguments = kestramo::hostArguments(argc, argv);
    return kestramo::runHistoryReports(arguments, *kestramo::makeHostPlatform(""));
  });
}
