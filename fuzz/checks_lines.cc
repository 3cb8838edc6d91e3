/*
 * Checks how a day log is cut into lines, counted and dated. checkLinesAndAnalysis splits the
 * input into read size, door list and log, and takes the lines of ReferenceReader as the standard.
 * The program's reader must reproduce them first, so the later steps can work on those lines
 * alone. checkDates then compares whole readers by the date they gather, and analyse() feeds the
 * lines one at a time to a LineAnalyser, holding every change in the counts against a copy made
 * before the line.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checks.h"
#include "checks_reference.h"
#include "checks_support.h"
#include "config/stats_config.h"
#include "fast/analysis_threads.h"
#include "fast/line_analysis.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/line_dates.h"
#include "logs/log_state.h"
#include "logs/reference_analysis.h"
#include "platform/memory/memory_platform.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo::fuzz {

namespace {

// Lines read before a failure are kept, so two readers must agree on where they broke off as well
// as on why.
struct ReadOutcome {
  std::vector<std::string> lines;
  int failure = 0;  // what ended the reading, 0 for the end of the data
};

ReadOutcome referenceLines(std::string_view log) {
  ReadOutcome outcome;
  ReferenceReader reader(log);
  while (!reader.atEndOfData()) {
    std::string line;
    // The line that failed is not stored, which matches realLines, where the throw skips the
    // push_back.
    if ((outcome.failure = reader.readLine(line)) != 0) break;
    outcome.lines.push_back(std::move(line));
  }
  return outcome;
}

ReadOutcome realLines(std::string_view log, std::size_t readChunk) {
  MemoryPlatform platform;
  platform.files.addFile("/SYSOP.LOG", std::string(log));
  platform.files.setReadChunk(readChunk);
  InputChannels inputs(platform.files);
  // Stands outside the try, so a log that cannot be opened is not mistaken for a failure while
  // reading. The name has a drive, so the memory file system must map it to /SYSOP.LOG.
  inputs.openForInput("C:\\SYSOP.LOG", kLogChannel);
  ReadOutcome outcome;
  std::string line;
  try {
    while (!inputs.atEndOfData(kLogChannel)) {
      inputs.readLine(kLogChannel, line);
      outcome.lines.push_back(line);
    }
  } catch (const Failure& failure) {
    outcome.failure = failure.number();
  }
  return outcome;
}

std::string compare(const ReadOutcome& real, const ReadOutcome& expected, std::size_t readChunk) {
  const std::string where = "read size " + std::to_string(readChunk) + ": ";
  // The shared lines are compared before the totals, so a report names the first line that differs
  // and not merely a different count.
  const std::size_t common = std::min(real.lines.size(), expected.lines.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (real.lines[i] != expected.lines[i]) {
      return where + "line " + std::to_string(i + 1) + " [" + visible(real.lines[i]) +
             "] expected [" + visible(expected.lines[i]) + "]";
    }
  }
  if (real.lines.size() != expected.lines.size() || real.failure != expected.failure) {
    return where + std::to_string(real.lines.size()) + " lines and failure " +
           std::to_string(real.failure) + ", expected " + std::to_string(expected.lines.size()) +
           " lines and failure " + std::to_string(expected.failure);
  }
  return std::string();
}

// The rules every line obeys whatever the log held.
std::string lineRules(const std::string& line) {
  if (line.size() > 32766) return "a line of " + std::to_string(line.size()) + " bytes";
  if (line.find('\0') != std::string::npos) return "a zero byte in " + visible(line);
  // Byte 26 is the DOS end-of-file mark, so it may end the data but not appear in a line.
  if (line.find('\x1a') != std::string::npos) return "a byte 26 in " + visible(line);
  // Every carriage return and line feed ends a line.
  if (line.find_first_of("\r\n") != std::string::npos) return "a line end in " + visible(line);
  return std::string();
}

// "LORD.EXE,TW2" gives door 1 LORD.EXE and door 2 TW2.BAT, shown as "Door 1" and "Door 2". An
// empty name before a comma becomes ".BAT", a comma at the very end adds no door, and names after
// the 99th are dropped.
StatsConfig doorsFrom(std::string_view list) {
  StatsConfig config;
  int k = 0;
  while (!list.empty() && k < 99) {
    const std::size_t comma = list.find(',');
    DoorRecord& door = config.doorTable[static_cast<std::size_t>(++k)];
    // Without a comma the position is npos, and substr then takes the rest of the list.
    door.programFileName = std::string(list.substr(0, comma));
    if (door.programFileName.find('.') == std::string::npos) door.programFileName += ".BAT";
    door.displayName = "Door " + std::to_string(k);
    door.searchName = UpperCase(door.programFileName);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  config.doorCount = static_cast<float>(k);
  return config;
}

// The cells are whole counts, which a float holds exactly up to 16777216, so the exact comparisons
// of these sums are sound.
float sum(const HourTable& hours) {
  float total = 0;
  for (float cell : hours) total += cell;
  return total;
}

// The counts after one more line: what may change and by how much.
std::string countsAfterLine(const std::string& line, const StatsConfig& before,
                            const LogState& stateBefore, const StatsConfig& config,
                            const LogState& state) {
  // A necessary condition, not a sufficient one: such a line may still add nothing, but a line
  // without it must not. The keyword is matched in this exact case, while door names are sought in
  // the upper-cased line.
  const bool counted =
      line.find("door") != std::string::npos || startsWith(TrimLeadingBlanks(line), "Opened");
  const float hoursAdded = sum(state.hours) - sum(stateBefore.hours);
  if (hoursAdded != 0 && hoursAdded != 1) return "one line added " + std::to_string(hoursAdded);
  if (!counted && hoursAdded != 0) return "an uncounted line was counted: " + visible(line);
  const std::string upper = UpperCase(line);
  for (int k = 1; k <= static_cast<int>(config.doorCount); ++k) {
    const DoorRecord& door = config.doorTable[static_cast<std::size_t>(k)];
    const float added = door.usageCount - before.doorTable[static_cast<std::size_t>(k)].usageCount;
    // One line may credit several doors, but none of them more than once.
    if (added != 0 && added != 1) return "a door gained " + std::to_string(added);
    if (added == 1 && (!counted || upper.find(door.searchName) == std::string::npos)) {
      return "door " + std::to_string(k) + " credited by " + visible(line);
    }
  }
  // Written as a negated range so that a NaN, for which both comparisons are false, is caught as
  // well.
  if (!(state.currentHour >= 0 && state.currentHour < 24.5f)) {
    return "currentHour " + std::to_string(state.currentHour);
  }
  // A plain 24-hour time after the keyword: "door X at 14:05" is hour 14.
  const std::size_t colon = line.find(':');
  // Narrow on purpose, so that the expected hour is beyond doubt: the line's first digit must
  // stand two places before its first colon. In "door X at 14:05" the first digit is at index 10
  // and the colon at 12. A digit in the door's name, as in TW2, takes the line out of this test.
  if (counted && line.find("door") != std::string::npos && colon != std::string::npos &&
      colon >= 2 && colon + 1 < line.size() && line.find_first_of("0123456789") == colon - 2 &&
      line[colon - 1] >= '0' && line[colon - 1] <= '9' && line[colon + 1] >= '0' &&
      line[colon + 1] <= '9' && line.find_first_of(":\r\n", 0) == colon) {
    const int hour = (line[colon - 2] - '0') * 10 + (line[colon - 1] - '0');
    const std::string tail =
        UpperCase(line.substr(line.size() - std::min<std::size_t>(2, line.size())));
    // Hour 0 and hours above 23 are left out, and so is a line ending in AM or PM, where the
    // digits alone do not settle the hour.
    if (hour >= 1 && hour <= 23 && tail != "AM" && tail != "PM" &&
        state.hours[static_cast<std::size_t>(hour)] !=
            stateBefore.hours[static_cast<std::size_t>(hour)] + 1) {
      return "hour " + std::to_string(hour) + " not counted for " + visible(line);
    }
  }
  return std::string();
}

std::string analyse(const std::vector<std::string>& lines, std::string_view doorList) {
  StatsConfig config = doorsFrom(doorList);
  LogState state;
  LineAnalyser analyser(config, state);
  for (const std::string& line : lines) {
    // Full copies, because the analyser changes config and state in place and the check needs the
    // counts from both sides of the line.
    const StatsConfig before = config;
    const LogState stateBefore = state;
    try {
      analyser.analyseLine(line);
    } catch (const Failure& failure) {
      // Only a keyword so far right that the search start leaves the
      // board's position range.
      const std::size_t keyword = line.find("door");
      // The overflow is accepted when the keyword's index is at least 32762, as 32762 + 6 = 32768
      // exceeds 32767. lineRules has already limited lines to 32766 bytes, so this takes a line of
      // full length with its first "door" in the last four bytes.
      if (failure.number() != kOverflow || keyword == std::string::npos || keyword + 6 <= 32767) {
        return "failure " + std::to_string(failure.number()) + " for " + visible(line);
      }
      // The failure ends the counting, so the totals below are not looked at.
      return std::string();
    }
    if (std::string problem = countsAfterLine(line, before, stateBefore, config, state);
        !problem.empty()) {
      return problem;
    }
  }
  // The analyser keeps its maxima as it goes; here they are worked out afresh from the final
  // tables.
  float top = 0;
  float topHour = 0;
  for (int k = 1; k <= static_cast<int>(config.doorCount); ++k) {
    top = std::max(top, config.doorTable[static_cast<std::size_t>(k)].usageCount);
  }
  for (float cell : state.hours) topHour = std::max(topHour, cell);
  if (top != state.topDoorCount) return "topDoorCount is not the largest door count";
  // An empty name is right while no door has been credited. Otherwise the name must belong to a
  // door with the top count, and in a tie any of the tied doors will do.
  bool named = top == 0 && state.topDoorName.empty();
  for (int k = 1; k <= static_cast<int>(config.doorCount) && !named; ++k) {
    const DoorRecord& door = config.doorTable[static_cast<std::size_t>(k)];
    named = door.usageCount == top && door.displayName == state.topDoorName;
  }
  if (!named) return "topDoorName " + visible(state.topDoorName) + " has not the top count";
  if (topHour != state.topHourCount) return "topHourCount is not the largest hour count";
  // Follows from the limit of one hour count per line, checked here once more over the whole log.
  if (sum(state.hours) > static_cast<float>(lines.size())) return "more hours than lines";
  return std::string();
}

// The date a reader gathers from the whole log: the date, "none", or the
// failure that ended the reading. threads: the program's reader with those
// workers; nullptr: the reference one.
std::string gatheredDate(std::string_view log, std::string_view doorList, std::size_t readChunk,
                         const AnalysisThreads* threads) {
  // Everything is built anew for each call, because a reader changes the configuration and state
  // it is given and the runs must start alike.
  MemoryPlatform platform;
  platform.files.addFile("/SYSOP.LOG", std::string(log));
  platform.files.setReadChunk(readChunk);
  StatsConfig config = doorsFrom(doorList);
  LogState state;
  Console console(platform);
  InputChannels inputs(platform.files);
  inputs.openForInput("C:\\SYSOP.LOG", kLogChannel);
  const std::unique_ptr<DayLogReader> reader =
      threads != nullptr ? std::make_unique<LineAnalyser>(config, state, *threads)
                         : makeReferenceReader(config, state);
  // Must come before readDayLog, as the dates are gathered during that reading.
  reader->wantDates(true);
  try {
    reader->readDayLog(console, inputs);
  } catch (const Failure& failure) {
    return "failure " + std::to_string(failure.number());
  }
  const std::optional<CalendarDate> date = reader->lineDates().mostCommon();
  // No date and a failure are also turned into text, so the caller can compare every outcome as a
  // string.
  return date ? IsoDateText(*date) : "none";
}

// A line dated by its own text holds that date as the board writes it; the
// program's reader, alone and with workers taking small blocks, gathers the
// date the reference one does.
std::string checkDates(const std::vector<std::string>& lines, std::string_view log,
                       std::string_view doorList, std::size_t readChunk) {
  LastDate last;
  for (const std::string& line : lines) {
    const LineDate date = lineDate(line);
    // last is carried from line to line, while the call above works without it; the two must
    // agree, so the remembered date may save work but not change a result.
    const LineDate remembered = lineDate(line, &last);
    if (remembered.form != date.form || remembered.key != date.key) {
      return "the date read last changes the date of " + visible(line);
    }
    // The key is turned back into a date and written out, and that text must occur in the line,
    // which catches a date misread or made up.
    if (date.form != LineDate::Form::kNone &&
        line.find(DateText(calendarDateOfKey(date.key))) == std::string::npos) {
      return "a date not in its line " + visible(line);
    }
  }
  const std::string expected = gatheredDate(log, doorList, readChunk, nullptr);
  AnalysisThreads alone;
  AnalysisThreads workers;
  // Two workers with three blocks of two segments, so that even a short log can be divided between
  // blocks and their results have to be joined correctly.
  workers.workers = 2;
  workers.blocks = 3;
  workers.blockSegments = 2;
  for (const AnalysisThreads& threads : {alone, workers}) {
    const std::string actual = gatheredDate(log, doorList, readChunk, &threads);
    if (actual != expected) {
      return "dates with " + std::to_string(threads.workers) + " workers: " + actual +
             ", expected " + expected;
    }
  }
  return std::string();
}

}  // namespace

std::string checkLinesAndAnalysis(std::string_view input) {
  if (input.empty()) return std::string();
  // Gives 0 to 31, where 0 sets no limit.
  const std::size_t readChunk = static_cast<unsigned char>(input[0]) % 32;
  input.remove_prefix(1);
  const std::size_t newline = input.find('\n');
  // Without an LF the whole input is the door list and the log is empty.
  const std::string_view doorList = input.substr(0, newline);
  const std::string_view log =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const ReadOutcome expected = referenceLines(log);
  // The unlimited size is tried for every input, so a fault that depends on where a read ends
  // shows up as a difference at one size only.
  for (std::size_t chunk : {readChunk, std::size_t{0}}) {
    if (std::string problem = compare(realLines(log, chunk), expected, chunk); !problem.empty()) {
      return problem;
    }
  }
  // The readers have just been found to agree, so this limit on the failure number holds for the
  // program's reader too.
  if (expected.failure != 0 && expected.failure != kIllegalFunctionCall) {
    return "reading ended with failure " + std::to_string(expected.failure);
  }
  // Has to come before analyse(), which relies on the length limit when it judges an overflow.
  // Lines read before a failure are checked and analysed as well.
  for (const std::string& line : expected.lines) {
    if (std::string problem = lineRules(line); !problem.empty()) return problem;
  }
  if (std::string problem = checkDates(expected.lines, log, doorList, readChunk);
      !problem.empty()) {
    return problem;
  }
  return analyse(expected.lines, doorList);
}

}  // namespace kestramo::fuzz
