// kestramo-history: reports from the history that kestramo --history keeps.
#include <string>
#include <vector>

#include "history/history_command.h"
#include "platform/posix_platform.h"
#include "platform/posix_screen.h"
#include "platform/posix_signals.h"
#include "platform/posix_standard_streams.h"

int main(int argc, char** argv) {
  if (!kestramo::openClosedStandardStreams()) return kestramo::kNoStandardStreamsStatus;
  kestramo::ignoreClosedPipes();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  kestramo::PosixPlatform platform("");
  auto& screen = static_cast<kestramo::PosixScreen&>(platform.screen());
  return kestramo::runHistoryReports(arguments, platform, [&] { return screen.writeFailed(); });
}
