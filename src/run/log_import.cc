/*
 * Counts old day logs one at a time and offers each to the store under a date. importLogs pulls
 * logs from the sources, has countLog run the reader over each one, then chooses the date and
 * tallies the outcome. The caller's config and state serve as scratch counters, so afterwards they
 * hold what the last counted log left there. Failures while counting are caught for each log, but
 * those of the store pass through to the caller.
 */
#include "run/log_import.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "run/diagnostic.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// The refused logs the line on standard error names; the console names all.
constexpr std::size_t kNamedRefusals = 5;

// The log's lines as the nightly run reads them, from a freshly zeroed count.
DayCounts countLog(Console& console, InputChannels& inputs, StatsConfig& config, LogState& state,
                   DayLogReader& reader, const std::string& logName) {
  // The mark is saved because the assignment of a new LogState below wipes the whole state.
  const float mark = state.markPosition;
  const float colour = state.markColour;
  state = LogState{};
  // The mark turns on from one log to the next, as it does over a night's logs.
  state.markPosition = mark;
  state.markColour = colour;
  state.logFileName = logName;
  state.dataFound = -1;
  // Door totals live in the config, not in the state, so resetting the state leaves them standing;
  // without this loop one log's launches would be added to the next. The table is used from index
  // 1.
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    config.doorTable[static_cast<std::size_t>(door)].usageCount = 0;
  }
  DayCounter counter(config, state);
  reader.readDayLog(console, inputs);
  // Closing here meets the sources' rule that a log's file is closed before the next one is asked
  // for.
  inputs.closeInput(kLogChannel);
  counter.logDone(
      {0, logName, true, static_cast<double>(state.lineCount), reader.lineDates().mostCommon()});
  // The counter is new for each log, so its first day is this log; it is returned by value because
  // the counter ends with this function.
  return counter.days().front();
}

void showStart(Console& console, const std::string& shownName) {
  console.setColour(14, 0);
  console.printText("Importing: ");
  console.setColour(15, 0);
  console.printText(shownName);
  console.printText("  ");
}

void showEnd(Console& console, int colour, const std::string& text) {
  console.setColour(colour, 0);
  console.printText(CharText(29));
  console.printText(text);
  console.endLine();
}

// In the words the nightly run's line gives a failure of a day log.
std::string failureText(const Failure& failure) {
  // The host's own reason comes first. The two numbers below get words that fit a log, and the
  // rest fall back to the general meanings.
  if (!failure.reason().empty()) return failure.reason();
  if (failure.number() == kIllegalFunctionCall) return "a line longer than 32766 bytes";
  if (failure.number() == kOverflow) return "a search position beyond the longest line";
  return failureMeaning(failure.number());
}

}  // namespace

std::string tallyText(const ImportTally& tally) {
  return "Days imported: " + std::to_string(tally.imported) +
         ", replaced: " + std::to_string(tally.replaced) + ", kept: " + std::to_string(tally.kept) +
         ", refused: " + std::to_string(tally.refused);
}

ImportTally importLogs(Console& console, InputChannels& inputs, StatsConfig& config,
                       LogState& state, const MakeDayLogReader& makeReader, ImportSources& sources,
                       DayImport::Days& store) {
  ImportTally tally;
  // Each log is dated by its own lines, as the nightly run dates them.
  const auto freshReader = [&] {
    std::unique_ptr<DayLogReader> made = makeReader();
    made->wantDates(true);
    return made;
  };
  std::unique_ptr<DayLogReader> reader = freshReader();
  // Counts every refusal but keeps only the first kNamedRefusals for the tally: with 7 refused
  // logs, refused is 7 and refusals holds 5. The remedy goes to the console alone.
  const auto refuse = [&](const std::string& shownName, const std::string& reason,
                          const std::string& remedy = std::string()) {
    ++tally.refused;
    if (tally.refusals.size() < kNamedRefusals) {
      tally.refusals.push_back(shownName + " (" + reason + ")");
    }
    showEnd(console, 12, "... Refused: " + reason + remedy);
  };
  ImportedLog log;
  while (sources.next(log)) {
    showStart(console, log.shownName);
    if (!log.file) {
      refuse(log.shownName, log.refusal);
      continue;
    }
    DayCounts day;
    // Only opening and counting stand inside the try. The offer to the store stays outside, so
    // that its Failure ends the import instead of being taken for a bad log.
    try {
      inputs.openFile(std::move(log.file), kLogChannel);
      day = countLog(console, inputs, config, state, *reader, log.logName);
    } catch (const Failure& failure) {
      // A failure can leave the log channel open; it must be closed before the next log is opened
      // on it and before the sources move on.
      inputs.closeAll();
      reader = freshReader();
      refuse(log.shownName, failureText(failure));
      continue;
    } catch (const std::bad_alloc&) {
      inputs.closeAll();
      reader = freshReader();
      refuse(log.shownName, failureMeaning(kOutOfStringSpace));
      continue;
    } catch (const std::length_error&) {
      // A string or vector asked to grow past its maximum size throws length_error rather than
      // bad_alloc; both are reported as out of memory.
      inputs.closeAll();
      reader = freshReader();
      refuse(log.shownName, failureMeaning(kOutOfStringSpace));
      continue;
    }
    if (!day.exact) {
      refuse(log.shownName,
             "a count reached 16777216, beyond which the board's totals lose launches");
      continue;
    }
    // The log's own date wins: lines dated 03-14-1996 with 03-15-1996 given on the command line
    // are stored under 03-14-1996.
    const std::optional<CalendarDate> date = day.linesDate ? day.linesDate : log.givenDate;
    if (!date) {
      refuse(log.shownName, "no dated line",
             "; PATH=MM-DD-YYYY on the command line gives its date");
      continue;
    }
    switch (store.offer(day, *date)) {
      case DayImport::Outcome::kImported:
        ++tally.imported;
        showEnd(console, 10, "... Imported " + DateText(*date));
        break;
      case DayImport::Outcome::kReplaced:
        ++tally.replaced;
        showEnd(console, 10, "... Replaced " + DateText(*date));
        break;
      case DayImport::Outcome::kKept:
        ++tally.kept;
        showEnd(console, 11, "... Kept " + DateText(*date) + " as stored");
        break;
    }
  }
  console.setColour(15, 0);
  console.printText(tallyText(tally));
  console.endLine();
  return tally;
}

}  // namespace kestramo
