// kestramo-door: the history's statistics for one caller of the board.
#include <string>
#include <vector>

#include "door/door_command.h"
#include "platform/caller_connection.h"
#include "platform/host.h"
#include "run/outermost_call.h"

// Runs the door program inside outermostCall. The host process is prepared first; if that fails,
// the unprepared status is returned before the arguments are read or a platform is made.
int main(int argc, char** argv) {
  return kestramo::outermostCall("kestramo-door: out of memory (Critical Error 14)\n", [&] {
    if (!kestramo::prepareHostProcess()) return kestramo::kHostUnpreparedStatus;
    const std::vector<std::string> arguments = kestramo::hostArguments(argc, argv);
    return kestramo::runDoorProgram(arguments, *kestramo::makeHostPlatform(""),
                                    kestramo::makeCallerConnection);
  });
}
