#include "logs/day_logs.h"

#include "logs/line_analysis.h"
#include "logs/reference_analysis.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

std::string dayLogName(const std::string& directory, float dayIndex) {
  try {
    if (dayIndex == 0) return Concat(directory, "SYSOP.LOG");
    // The number text without its sign position: day 1 gives SYSOP1.LOG.
    return Concat(Concat(Concat(directory, "SYSOP"), MiddlePart(NumberText(dayIndex), 2, 32767)),
                  ".LOG");
  } catch (const Failure& failure) {
    // Only the length of a text stops the name; no file is to blame yet, so
    // the diagnostic line says what is.
    throw Failure(failure.number(),
                  "the log directory makes a day log name longer than 32767 bytes");
  }
}

void readDayLogs(Console& console, InputChannels& inputs, StatsConfig& config, LogState& state,
                 float dayCount, std::string& currentFileName,
                 const std::function<void()>& missingLog, AnalysisPath path,
                 const AnalysisThreads& threads, const DayLogDone& logDone) {
  LineAnalyser analyser(config, state, threads);
  ReferenceLineAnalyser reference(config, state);
  if (!TextEquals(RightPart(config.logDirectory, 1), "\\")) {
    config.logDirectory = Concat(config.logDirectory, "\\");
  }
  for (state.dayIndex = 0; state.dayIndex < dayCount;
       state.dayIndex = ToSingle(static_cast<long double>(state.dayIndex) + 1)) {
    state.logFileName = dayLogName(config.logDirectory, state.dayIndex);
    currentFileName = state.logFileName;
    try {
      inputs.openForInput(state.logFileName, kLogChannel);
    } catch (const Failure& failure) {
      if (failure.number() != kFileNotFound) throw;
      missingLog();
      if (logDone) logDone({static_cast<int>(state.dayIndex), state.logFileName, false, 0});
      continue;
    }
    state.lineCountAtOpen = state.lineCount;
    console.setColour(14, 0);
    state.dataFound = -1;
    console.printText("Processing: ");
    console.setColour(15, 0);
    console.printText(state.logFileName);
    console.printText("  ");
    if (path == AnalysisPath::kReference) {
      analyseDayLogReference(console, inputs, reference, state);
    } else {
      analyser.analyseDayLog(console, inputs);
    }
    inputs.closeInput(kLogChannel);
    if (logDone) {
      logDone({static_cast<int>(state.dayIndex), state.logFileName, true,
               static_cast<double>(state.lineCount) - state.lineCountAtOpen});
    }
    console.setColour(10, 0);
    console.printText(CharText(29));
    console.printText("... Processing Completed ...");
    console.endLine();
  }
}

}  // namespace kestramo
