/*
 * Walks the logs from day 0 upwards, building each name, opening the file on one shared channel,
 * handing it to the reader and reporting it through logDone. The position lives in state and the
 * name also goes to currentFileName before the open, so both are current if a failure leaves the
 * walk. In that case logDone is not called for that log.
 */
#include "logs/day_logs.h"

#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

std::string dayLogName(const std::string& directory, float dayIndex) {
  // The number text without its sign position: day 1 gives SYSOP1.LOG.
  const std::string number =
      dayIndex == 0 ? std::string() : MiddlePart(NumberText(dayIndex), 2, 32767);
  // Only the length of a text stops the name; no file is to blame yet, so
  // the diagnostic line says what is.
  if (directory.size() + std::string_view("SYSOP.LOG").size() + number.size() > kMaxTextLength) {
    throw Failure(kIllegalFunctionCall,
                  "the log directory makes a day log name longer than 32767 bytes");
  }
  return Concat(Concat(Concat(directory, "SYSOP"), number), ".LOG");
}

void readDayLogs(Console& console, InputChannels& inputs, StatsConfig& config, LogState& state,
                 float dayCount, std::string& currentFileName,
                 const std::function<void(const Status&)>& missingLog, DayLogReader& reader,
                 const DayLogDone& logDone) {
  if (!TextEquals(RightPart(config.logDirectory, 1), "\\")) {
    config.logDirectory = Concat(config.logDirectory, "\\");
  }
  // A dayCount of 3 visits 0, 1 and 2 and leaves dayIndex at 3; zero or less visits none.
  for (state.dayIndex = 0; state.dayIndex < dayCount;
       state.dayIndex = ToSingle(static_cast<long double>(state.dayIndex) + 1)) {
    state.logFileName = dayLogName(config.logDirectory, state.dayIndex);
    currentFileName = state.logFileName;
    if (Status missing = inputs.openIfFound(state.logFileName, kLogChannel); !missing.ok()) {
      missingLog(missing);
      if (logDone) logDone({static_cast<int>(state.dayIndex), state.logFileName, false, 0, {}});
      continue;
    }
    // Must be taken before the reader runs, as linesRead below is the growth since this point.
    state.lineCountAtOpen = state.lineCount;
    console.setColour(14, 0);
    state.dataFound = -1;
    console.printText("Processing: ");
    console.setColour(15, 0);
    console.printText(state.logFileName);
    console.printText("  ");
    reader.readDayLog(console, inputs);
    // The reader leaves the channel open, and the next log is opened on the same one.
    inputs.closeInput(kLogChannel);
    if (logDone) {
      logDone({static_cast<int>(state.dayIndex), state.logFileName, true,
               static_cast<double>(state.lineCount) - state.lineCountAtOpen,
               reader.lineDates().mostCommon()});
    }
    console.setColour(10, 0);
    // Character 29 moves the cursor one place left, so the closing text starts over the last
    // progress mark.
    console.printText(CharText(29));
    console.printText("... Processing Completed ...");
    console.endLine();
  }
}

}  // namespace kestramo
