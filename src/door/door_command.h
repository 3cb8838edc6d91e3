// kestramo-door's command line and the steps before the caller sees a
// byte: the drop file, the caller's connection, KESTRAMO.DAT and the
// history store, read once and closed; then the call itself. A problem
// before the call is told in one line on standard error and the caller is
// sent nothing; nothing the door does writes a file or the store.
#ifndef KESTRAMO_DOOR_DOOR_COMMAND_H_
#define KESTRAMO_DOOR_DOOR_COMMAND_H_

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/caller_connection.h"
#include "platform/platform.h"

namespace kestramo {

std::string doorUsageText();

// How long the door waits for a key before ending the call, in seconds.
inline constexpr int kDefaultIdleSeconds = 300;
inline constexpr int kShortestIdleSeconds = 10;
inline constexpr int kLongestIdleSeconds = 3600;
// How long a store being written is waited for before the caller is told.
inline constexpr int kDoorStoreWaitMilliseconds = 3000;

// The host's connection of the kind asked (makeCallerConnection in the
// program).
using CallerConnector =
    std::function<Status(const CallerLine& line, std::unique_ptr<CallerConnection>& connection)>;

// arguments: those after the program name. The platform gives the drop
// file, KESTRAMO.DAT, standard output (--help, --version) and standard
// error. Returns the exit status: 0 when the caller left, idled out, ran out
// of time or hung up; 1 when the drop file, the connection, the
// configuration or the store failed (the caller is sent nothing, but for a
// store being written, which the caller is told of); 2 for a command line
// that is not understood.
int runDoorProgram(std::span<const std::string> arguments, Platform& platform,
                   const CallerConnector& connect);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_COMMAND_H_
