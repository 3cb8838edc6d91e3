#include "run/run_statistics.h"

#include <new>
#include <stdexcept>
#include <string>

#include "bulletins/bulletin_header.h"
#include "bulletins/bulletins.h"
#include "config/configuration.h"
#include "io/console.h"
#include "io/input.h"
#include "io/report_writer.h"
#include "logs/day_logs.h"
#include "logs/log_state.h"
#include "run/failure_handlers.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr float kMaxDays = 7;

void showBanner(Console& console) {
  const struct {
    int colour;
    const char* text;
  } lines[] = {
      {10, "Corvane Door Statistics Generator Version 1.0"},
      {12, "KESTRAMO: free software for Linux, under the MIT License"},
      {14, "Help: README.md and KESTRAMO.DOC, or run kestramo --help"},
      {11, "Manual page: man kestramo"},
  };
  for (const auto& line : lines) {
    console.setColour(line.colour, 0);
    console.printText(line.text);
    console.endLine();
  }
  console.endLine();
}

// Runs one phase; a failure goes to the phase's handler and ends the run.
// Returns false when the run must end.
template <typename Phase, typename Handler>
bool runPhase(Phase&& phase, Handler&& handler) {
  try {
    return phase();
  } catch (const Failure& failure) {
    handler(failure.number());
  } catch (const std::bad_alloc&) {
    handler(kOutOfStringSpace);
  } catch (const std::length_error&) {
    handler(kOutOfStringSpace);
  }
  return false;
}

}  // namespace

float dayCountFor(std::string_view argumentText) {
  try {
    const double value = ParseNumber(CommandLineText(argumentText));
    float days = kMaxDays;
    if (value > 0) days = ToSingle(static_cast<long double>(value) + 1);
    return days > kMaxDays ? kMaxDays : days;
  } catch (const Failure&) {
    return kMaxDays;
  }
}

int runStatistics(Platform& platform, const RunOptions& options) {
  Console console(platform);
  InputChannels inputs(platform.fileSystem());
  ReportWriter writer(platform.fileSystem());
  StatsConfig config;
  LogState state;
  BulletinHeader header;
  std::string currentFileName;

  console.clearScreen();
  showBanner(console);
  const float dayCount = dayCountFor(platform.argumentText());

  const bool configured = runPhase(
      [&] {
        readConfiguration(inputs, config, currentFileName, [&] {
          header = prepareBulletinHeader(config, dayCount, platform.today());
        });
        showDoorList(console, inputs, config);
        return true;
      },
      [&](int failure) { configFailureHandler(console, failure, currentFileName); });

  bool bulletinsWritten = false;
  if (configured) {
    bulletinsWritten = runPhase(
        [&] {
          readDayLogs(
              console, inputs, config, state, dayCount, currentFileName,
              [&] {
                missingLogMessage(console, state.logFileName);
                state.dayIndex = ToSingle(static_cast<long double>(state.dayIndex) + 1);
              },
              options.referenceAnalysis ? AnalysisPath::kReference : AnalysisPath::kFast,
              options.threads);
          if (!writeTimeBulletin(console, writer, config, state, header, currentFileName)) {
            return false;
          }
          writeDoorBulletin(console, writer, config, state, header, currentFileName);
          return true;
        },
        [&](int failure) { logFailureHandler(console, failure, currentFileName); });
  }

  // The end of every run: whatever is still open is closed, and a bulletin
  // left unfinished by a failure is dropped so its target stays intact.
  inputs.closeAll();
  writer.discardAll();
  console.finish();
  // A scheduler must be able to tell a run that replaced both bulletins
  // from one that ended in a Critical Error and replaced none.
  return bulletinsWritten ? 0 : 1;
}

}  // namespace kestramo
