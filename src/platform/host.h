// The host the programs run on, chosen by the build: main and the viewer's
// main reach it only through these calls and the interfaces of platform.h.
#ifndef KESTRAMO_PLATFORM_HOST_H_
#define KESTRAMO_PLATFORM_HOST_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/view_host.h"

namespace kestramo {

// The first thing each program does, before it opens a file or writes a
// byte. False when the process cannot run safely (a closed standard stream
// that could not be reopened); the program then ends at once with
// kHostUnpreparedStatus.
bool prepareHostProcess();
inline constexpr int kHostUnpreparedStatus = 1;

// The program's arguments after its name, as UTF-8 where the host's own
// arguments are wider than bytes.
std::vector<std::string> hostArguments(int argc, char** argv);

// The real host for a run; the argument text is the board's command tail.
std::unique_ptr<Platform> makeHostPlatform(std::string argumentText);

// Text to standard output outside a run (--help, --version); false when
// some of it could not be written.
bool writeHostOutput(std::string_view text);

std::unique_ptr<ViewHost> makeHostViewHost();

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_HOST_H_
