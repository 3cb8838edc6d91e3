#include "logs/reference_analysis.h"

#include "logs/keywords.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::string_view kMark = "-|/|\\";
constexpr std::string_view kCursorLeft = "\x1d";

float increment(float value) { return ToSingle(static_cast<long double>(value) + 1); }

}  // namespace

ReferenceLineAnalyser::ReferenceLineAnalyser(StatsConfig& config, LogState& state)
    : config_(config), state_(state) {}

void ReferenceLineAnalyser::analyseLine(std::string_view line) {
  const int keyword = FindText(line, kKeyword);
  if (keyword == 0 && !TextEquals(LeftPart(TrimLeadingBlanks(line), 6), kPrefix)) return;
  creditDoors(line, keyword);
  countHour(line);
}

void ReferenceLineAnalyser::creditDoors(std::string_view line, int keywordPosition) {
  // The search starts at the second character after the keyword (for a
  // prefix line: at position 5 of the untrimmed line).
  const std::string searchText =
      UpperCase(MiddlePart(line, RoundToInt(static_cast<long double>(keywordPosition) + 5), 32767));
  for (float j = 1; j <= config_.doorCount; j = increment(j)) {
    DoorRecord& door = CheckedIndex(config_.doorTable, j);
    if (FindText(searchText, UpperCase(door.programFileName)) != 0) {
      door.usageCount = increment(door.usageCount);
    }
    if (door.usageCount > state_.topDoorCount) {
      state_.topDoorCount = door.usageCount;
      state_.topDoorName = door.displayName;
    }
  }
}

void ReferenceLineAnalyser::countHour(std::string_view line) {
  // The time's colon is the first one followed by a digit: a drive letter's
  // colon (C:\DOORS) is followed by a backslash and is passed over.
  std::size_t colon = line.find(':');
  while (colon != std::string_view::npos &&
         !(colon + 1 < line.size() && IsDigit(line[colon + 1]))) {
    colon = line.find(':', colon + 1);
  }
  if (colon != std::string_view::npos) {
    const std::size_t begin = colon >= 2 ? colon - 2 : 0;
    const float reading = ToSingle(ParseNumber(line.substr(begin, colon - begin)));
    // The text from the time's colon on holds at least the colon and a digit,
    // so its last two characters are the line's.
    const std::string ending = UpperCase(RightPart(line.substr(colon), 2));
    const HalfOfDay half = TextEquals(ending, "PM")   ? HalfOfDay::kPm
                           : TextEquals(ending, "AM") ? HalfOfDay::kAm
                                                      : HalfOfDay::kNone;
    const float candidate =
        countedHour(ToSingle(hourOfDay(static_cast<long double>(reading), half)));
    const std::int16_t cell = RoundToInt(candidate);
    // A time that names no hour of the day still credited its doors, but
    // counts in no hour and leaves the hour of the last good line in place.
    if (cell < 0 || cell > kLastCell) return;
    state_.currentHour = candidate;
  } else {
    state_.currentHour = countedHour(state_.currentHour);
  }
  float& count = CheckedIndex(state_.hours, state_.currentHour);
  count = increment(count);
  if (count > state_.topHourCount) state_.topHourCount = count;
}

void ReferenceLineAnalyser::readDayLog(Console& console, InputChannels& inputs) {
  std::string line;
  dates_.clear();
  while (!inputs.atEndOfData(kLogChannel)) {
    state_.lineCount = increment(state_.lineCount);
    inputs.readLine(kLogChannel, line);
    showMark(console);
    if (datesWanted_) dates_.addLine(line);
    analyseLine(line);
  }
}

void ReferenceLineAnalyser::showMark(Console& console) {
  if (state_.markPosition == 5) state_.markPosition = 0;
  if (state_.markColour == 15) state_.markColour = 0;
  if (RemainderOf(RoundToLong(state_.lineCount), 3) != 0) return;
  state_.markPosition = increment(state_.markPosition);
  state_.markColour = increment(state_.markColour);
  console.setColour(RoundToInt(state_.markColour), 0);
  console.printText(kCursorLeft);
  console.printText(kMark.substr(static_cast<std::size_t>(RoundToInt(state_.markPosition)) - 1, 1));
}

std::unique_ptr<DayLogReader> makeReferenceReader(StatsConfig& config, LogState& state) {
  return std::make_unique<ReferenceLineAnalyser>(config, state);
}

}  // namespace kestramo
