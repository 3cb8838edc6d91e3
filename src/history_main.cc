// kestramo-history: reports from the history that kestramo --history keeps.
#include <string>
#include <vector>

#include "history/history_command.h"
#include "platform/host.h"
#include "run/outermost_call.h"
#ifdef _WIN32
#include "platform/windows_platform.h"
#include "platform/windows_screen.h"
#else
#include "platform/posix_platform.h"
#include "platform/posix_screen.h"
#endif

int main(int argc, char** argv) {
  return kestramo::outermostCall("kestramo-history: out of memory\n", [&] {
    if (!kestramo::prepareHostProcess()) return kestramo::kHostUnpreparedStatus;
    const std::vector<std::string> arguments = kestramo::hostArguments(argc, argv);
    // The reports need to know whether standard output took everything, which
    // only the host's own screen tells.
#ifdef _WIN32
    kestramo::WindowsPlatform platform("");
    auto& screen = static_cast<kestramo::WindowsScreen&>(platform.screen());
#else
    kestramo::PosixPlatform platform("");
    auto& screen = static_cast<kestramo::PosixScreen&>(platform.screen());
#endif
    return kestramo::runHistoryReports(arguments, platform, [&] { return screen.writeFailed(); });
  });
}
