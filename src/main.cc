// kestramo: door statistics for a bulletin board's sysop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#if KESTRAMO_HISTORY
#include "history/history_recorder.h"
#endif
#include "logs/reference_analysis.h"
#include "platform/host.h"
#include "run/command_line.h"
#include "run/outermost_call.h"
#include "run/run_statistics.h"

// Turns the command line into one statistics run and returns its exit status. An unprepared host,
// a complaint or a request for text ends the program before the platform is made. Otherwise the
// parsed line fills the options, and the result of runStatistics becomes the status.
int main(int argc, char** argv) {
  return kestramo::outermostCall(
      "kestramo: starting the run: out of memory (Critical Error 14)\n", [&] {
        if (!kestramo::prepareHostProcess()) return kestramo::kHostUnpreparedStatus;
        const std::vector<std::string> arguments = kestramo::hostArguments(argc, argv);
        const kestramo::CommandLine line = kestramo::parseCommandLine(arguments);
        // Tested before the request, so a line with a complaint ends in kUsageStatus whatever else
        // it asks for.
        if (!line.complaint.empty()) {
          std::fprintf(stderr, "%s\n", line.complaint.c_str());
          return kestramo::kUsageStatus;
        }
        if (line.request != kestramo::CommandLine::Request::kRun) {
          const bool written = kestramo::writeHostOutput(
              line.request == kestramo::CommandLine::Request::kHelp ? kestramo::usageText()
                                                                    : kestramo::versionText());
          return written ? 0 : 1;
        }
        const auto platform = kestramo::makeHostPlatform(line.dayText);
        kestramo::RunOptions options;
        options.quiet = line.quiet;
        options.jsonFile = line.jsonFile;
#if KESTRAMO_HISTORY
        // Declared outside the if because options.history points into it: it must live until
        // runStatistics returns.
        std::optional<kestramo::HistoryRecorder> history;
        if (!line.historyFile.empty()) {
          history.emplace(line.historyFile, kestramo::kHistoryWaitMilliseconds, line.boardMoved);
          options.history = &*history;
        }
#endif
#ifdef KESTRAMO_REFERENCE_PATH
        // Hands over the function, not a reader: making one takes the config and log state, which
        // main does not hold.
        options.dayLogReader = kestramo::makeReferenceReader;
#endif
        return kestramo::runStatistics(*platform, options);
      });
}
