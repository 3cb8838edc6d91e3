// kestramo: door statistics for a bulletin board's sysop.
#include <string_view>

#include "platform/posix_platform.h"
#include "platform/posix_screen.h"
#include "platform/posix_signals.h"
#include "run/command_line.h"
#include "run/run_statistics.h"

int main(int argc, char** argv) {
  kestramo::ignoreClosedPipes();
  if (argc == 2) {
    kestramo::PosixScreen screen;
    if (kestramo::answerInformationRequest(argv[1], screen)) return screen.writeFailed() ? 1 : 0;
  }
  kestramo::PosixPlatform platform(argc, argv);
  kestramo::RunOptions options;
#ifdef KESTRAMO_REFERENCE_PATH
  options.referenceAnalysis = true;
#endif
  return kestramo::runStatistics(platform, options);
}
