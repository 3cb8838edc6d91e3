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

// Until DayCounter dates a log by its lines, the import tallies the dates of
// the lines itself as the bytes go by: "on MM-DD-YYYY" of the door lines
// and the weekday and date of the head ("log for Thursday MM-DD-YYYY").
class DateTally {
 public:
  void take(const char* bytes, std::size_t size) {
    const char* end = bytes + size;
    while (bytes < end) {
      const char* stop = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
      if (stop == nullptr) {
        line_.append(bytes, std::min<std::size_t>(end - bytes, kLongestDatedLine));
        return;
      }
      if (line_.empty()) {
        dateLine(std::string_view(bytes, stop - bytes));
      } else {
        line_.append(bytes, std::min<std::size_t>(stop - bytes, kLongestDatedLine));
        dateLine(line_);
        line_.clear();
      }
      bytes = stop + 1;
    }
  }
  // The date of most dated lines; of two as common, the earlier: a log runs
  // forward from the day it was opened, so a later date in it is its part
  // past midnight.
  std::optional<CalendarDate> date() {
    take("\n", 1);
    std::optional<CalendarDate> best;
    int bestCount = 0;
    for (const auto& [key, count] : counts_) {
      if (count > bestCount) {
        bestCount = count;
        best = CalendarDate{key / 10000, key / 100 % 100, key % 100};
      }
    }
    return best;
  }

 private:
  static bool digits(std::string_view text) {
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }
  static constexpr std::size_t kLongestDatedLine = 512;
  void dateLine(std::string_view line) {
    if (line.size() > kLongestDatedLine) line = line.substr(0, kLongestDatedLine);
    for (std::size_t at = line.find('-'); at != std::string_view::npos && at >= 2;
         at = line.find('-', at + 1)) {
      if (at + 8 > line.size()) return;
      const std::string_view text = line.substr(at - 2, 10);
      if (text[5] != '-' || !digits(text.substr(0, 2)) || !digits(text.substr(3, 2)) ||
          !digits(text.substr(6, 4))) {
        continue;
      }
      const std::string_view before = line.substr(0, at - 2);
      if (!before.ends_with("on ") && before.find("log for ") == std::string_view::npos) continue;
      const auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t k = from; k < from + length; ++k) value = value * 10 + (text[k] - '0');
        return value;
      };
      const int month = number(0, 2);
      const int day = number(3, 2);
      const int year = number(6, 4);
      if (month < 1 || month > 12 || day < 1 || day > 31) continue;
      ++counts_[year * 10000 + month * 100 + day];
      return;
    }
  }

  std::string line_;
  std::map<int, int> counts_;
};

class TalliedFile final : public InputFile {
 public:
  TalliedFile(std::unique_ptr<InputFile> file, DateTally& tally)
      : InputFile(file->hostPath()), file_(std::move(file)), tally_(tally) {}
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    Status status = file_->read(buffer, size, count);
    tally_.take(buffer, count);
    return status;
  }
  Status close() override { return file_->close(); }

 private:
  std::unique_ptr<InputFile> file_;
  DateTally& tally_;
};

// The log's lines as the nightly run reads them, from a freshly zeroed count.
DayCounts countLog(Console& console, InputChannels& inputs, StatsConfig& config, LogState& state,
                   DayLogReader& reader, const std::string& logName) {
  const float mark = state.markPosition;
  const float colour = state.markColour;
  state = LogState{};
  // The mark turns on from one log to the next, as it does over a night's logs.
  state.markPosition = mark;
  state.markColour = colour;
  state.logFileName = logName;
  state.dataFound = -1;
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    config.doorTable[static_cast<std::size_t>(door)].usageCount = 0;
  }
  DayCounter counter(config, state);
  reader.readDayLog(console, inputs);
  inputs.closeInput(kLogChannel);
  counter.logDone({0, logName, true, static_cast<double>(state.lineCount)});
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
  std::unique_ptr<DayLogReader> reader = makeReader();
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
    DateTally lineDates;
    auto dated = std::make_unique<TalliedFile>(std::move(log.file), lineDates);
    DayCounts day;
    try {
      inputs.openFile(std::move(dated), kLogChannel);
      day = countLog(console, inputs, config, state, *reader, log.logName);
    } catch (const Failure& failure) {
      inputs.closeAll();
      reader = makeReader();
      refuse(log.shownName, failureText(failure));
      continue;
    } catch (const std::bad_alloc&) {
      inputs.closeAll();
      reader = makeReader();
      refuse(log.shownName, failureMeaning(kOutOfStringSpace));
      continue;
    } catch (const std::length_error&) {
      inputs.closeAll();
      reader = makeReader();
      refuse(log.shownName, failureMeaning(kOutOfStringSpace));
      continue;
    }
    if (!day.linesDate) day.linesDate = lineDates.date();
    if (!day.exact) {
      refuse(log.shownName,
             "a count reached 16777216, beyond which the board's totals lose launches");
      continue;
    }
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
