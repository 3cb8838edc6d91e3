// kestramo: door statistics for a bulletin board's sysop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "history/history_recorder.h"
#include "logs/reference_analysis.h"
#include "platform/posix_platform.h"
#include "platform/posix_screen.h"
#include "platform/posix_signals.h"
#include "platform/posix_standard_streams.h"
#include "run/command_line.h"
#include "run/run_statistics.h"

int main(int argc, char** argv) {
  if (!kestramo::openClosedStandardStreams()) return kestramo::kNoStandardStreamsStatus;
  kestramo::ignoreClosedPipes();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kestramo::CommandLine line = kestramo::parseCommandLine(arguments);
  if (!line.complaint.empty()) {
    std::fprintf(stderr, "%s\n", line.complaint.c_str());
    return kestramo::kUsageStatus;
  }
  if (line.request != kestramo::CommandLine::Request::kRun) {
    kestramo::PosixScreen screen;
    screen.write(line.request == kestramo::CommandLine::Request::kHelp ? kestramo::usageText()
                                                                       : kestramo::versionText());
    return screen.writeFailed() ? 1 : 0;
  }
  kestramo::PosixPlatform platform(line.dayText);
  kestramo::RunOptions options;
  options.quiet = line.quiet;
  options.jsonFile = line.jsonFile;
  std::optional<kestramo::HistoryRecorder> history;
  if (!line.historyFile.empty()) {
    history.emplace(line.historyFile);
    options.history = &*history;
  }
#ifdef KESTRAMO_REFERENCE_PATH
  options.dayLogReader = kestramo::makeReferenceReader;
#endif
  return kestramo::runStatistics(platform, options);
}
