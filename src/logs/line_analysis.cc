#include "logs/line_analysis.h"

#include <cstring>

#include "text/byte_scan.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::string_view kKeyword = "door";
constexpr std::string_view kPrefix = "Opened";
constexpr std::string_view kMark = "-|/|\\";
constexpr std::string_view kCursorLeft = "\x1d";
constexpr int kLastCell = 24;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool endsWithLetters(const char* line, std::size_t length, char first, char second) {
  return length >= 2 && upper(line[length - 2]) == first && upper(line[length - 1]) == second;
}

bool startsWithPrefix(const char* line, std::size_t length) {
  std::size_t first = 0;
  while (first < length && line[first] == ' ') ++first;
  return length - first >= kPrefix.size() &&
         std::memcmp(line + first, kPrefix.data(), kPrefix.size()) == 0;
}

const char* findKeyword(const char* begin, const char* end) {
  return findPattern(begin, end, kKeyword);
}

// The reading in front of the time's colon when it is digits and blanks
// only, which ParseNumber reads as those digits taken together; false for
// anything else, which ParseNumber itself must read.
bool readPlainHour(const char* begin, const char* end, int& value) {
  value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (isDigit(*p)) {
      value = value * 10 + (*p - '0');
    } else if (*p != ' ') {
      return false;
    }
  }
  return true;
}

// The cell of an hour value as CheckedIndex would round it; -1 when it is
// none, or when only CheckedIndex can say (it then raises the failure).
int cellOf(float hour) {
  if (hour >= 0 && hour <= kLastCell && hour == static_cast<float>(static_cast<int>(hour))) {
    return static_cast<int>(hour);
  }
  return -1;
}

}  // namespace

LineAnalyser::LineAnalyser(StatsConfig& config, LogState& state)
    : config_(config), state_(state), batch_(std::make_unique<LineBatch>()) {}

LineAnalyser::~LineAnalyser() = default;

void LineAnalyser::prepare() {
  if (!matcher_.builtFor(config_)) matcher_.build(config_);
  checkEveryDoor_ = false;
  for (int door = 1; door <= static_cast<int>(config_.doorCount); ++door) {
    if (config_.DoorTable[static_cast<std::size_t>(door)].usageCount > state_.topDoorCount) {
      checkEveryDoor_ = true;
    }
  }
  topDoor_ = -1;
  currentCell_ = cellOf(state_.currentHour);
}

void LineAnalyser::analyseLine(std::string_view line) {
  prepare();
  const char* const end = line.data() + line.size();
  const char* keyword = findKeyword(line.data(), end);
  countLine(line.data(), line.size(), keyword == end ? nullptr : keyword);
}

void LineAnalyser::analyseDayLog(Console& console, InputChannels& inputs) {
  prepare();
  LineBatch& batch = *batch_;
  for (;;) {
    inputs.takeBufferedLines(kLogChannel, batch);
    if (batch.count == 0) {
      // A line the buffer does not hold whole, or one with bytes that need
      // the reader's decisions: the line reader proper.
      if (inputs.atEndOfData(kLogChannel)) return;
      state_.lineCount += 1;  // counted before the read, which may fail
      inputs.readLine(kLogChannel, line_);
      showMark(console);
      const char* const end = line_.data() + line_.size();
      const char* keyword = findKeyword(line_.data(), end);
      countLine(line_.data(), line_.size(), keyword == end ? nullptr : keyword);
      continue;
    }
    // One keyword search serves every line up to the one that holds the
    // keyword; line ends hold no "door", so a match lies inside one line.
    const char* const end = batch.end();
    const char* keyword = findKeyword(batch.bytes + batch.lines[0].begin, end);
    for (std::size_t i = 0; i < batch.count; ++i) {
      const char* line = batch.bytes + batch.lines[i].begin;
      const std::size_t length = batch.lines[i].length;
      state_.lineCount += 1;
      showMark(console);
      if (keyword < line) keyword = findKeyword(line, end);
      countLine(line, length, keyword < line + length ? keyword : nullptr);
    }
  }
}

void LineAnalyser::showMark(Console& console) {
  if (state_.markPosition == 5) state_.markPosition = 0;
  if (state_.markColour == 15) state_.markColour = 0;
  // lineCount is a whole number (it only ever grows by one, and stops at
  // 2^24, where adding one no longer changes a single), so no rounding.
  if (static_cast<std::int32_t>(state_.lineCount) % 3 != 0) return;
  state_.markPosition += 1;
  state_.markColour += 1;
  console.setColour(static_cast<int>(state_.markColour), 0);
  console.printText(kCursorLeft);
  console.printText(kMark.substr(static_cast<std::size_t>(state_.markPosition) - 1, 1));
}

void LineAnalyser::countLine(const char* line, std::size_t length, const char* keyword) {
  int position = 0;  // of the keyword, from 1; 0 for a prefix line
  if (keyword != nullptr) {
    position = static_cast<int>(keyword - line) + 1;
  } else if (!startsWithPrefix(line, length)) {
    return;
  }
  // The search starts at the second character after the keyword (for a
  // prefix line: at position 5 of the untrimmed line). Past the 16-bit range
  // RoundToInt raises the overflow.
  const int start = position + 5 <= INT16_MAX
                        ? position + 5
                        : RoundToInt(static_cast<long double>(position) + 5);
  const auto offset = static_cast<std::size_t>(start - 1);
  creditDoors(offset < length ? std::string_view(line + offset, length - offset)
                              : std::string_view());
  countHour(line, length);
}

void LineAnalyser::creditDoors(std::string_view searchText) {
  DoorSet found;
  matcher_.match(searchText, found);
  if (!checkEveryDoor_) {
    found.forEach([this](int door) { credit(door); });
    return;
  }
  checkEveryDoor_ = false;
  for (int j = 1; j <= static_cast<int>(config_.doorCount); ++j) {
    DoorRecord& door = config_.DoorTable[static_cast<std::size_t>(j)];
    if (found.contains(j)) door.usageCount += 1;
    if (door.usageCount > state_.topDoorCount) {
      state_.topDoorCount = door.usageCount;
      state_.topDoorName = door.displayName;
      topDoor_ = j;
    }
  }
}

// Adding one to a single rounds exactly as ToSingle of the exact sum does.
void LineAnalyser::credit(int j) {
  DoorRecord& door = config_.DoorTable[static_cast<std::size_t>(j)];
  door.usageCount += 1;
  if (door.usageCount > state_.topDoorCount) {
    state_.topDoorCount = door.usageCount;
    if (topDoor_ != j) {
      state_.topDoorName = door.displayName;
      topDoor_ = j;
    }
  }
}

void LineAnalyser::countHour(const char* line, std::size_t length) {
  // The time's colon is the first one followed by a digit: a drive letter's
  // colon (C:\DOORS) is followed by a backslash and is passed over.
  const char* const end = line + length;
  const char* colon = findByte(line, end, ':');
  while (colon != end && !(end - colon > 1 && isDigit(colon[1]))) {
    colon = findByte(colon + 1, end, ':');
  }
  if (colon != end) {
    const char* begin = colon - line >= 2 ? colon - 2 : line;
    const bool pm = endsWithLetters(line, length, 'P', 'M');
    const bool am = !pm && endsWithLetters(line, length, 'A', 'M');
    int whole = 0;
    float candidate;
    int cell;
    if (readPlainHour(begin, colon, whole)) {
      if (pm) {
        if (whole != 12) whole += 12;  // 12 pm is noon
      } else if (am && whole == 12) {
        whole = 0;  // 12 am is the hour from midnight
      }
      if (whole == 0) whole = kLastCell;
      // A time that names no hour of the day still credited its doors, but
      // counts in no hour and leaves the hour of the last good line in place.
      if (whole > kLastCell) return;
      candidate = static_cast<float>(whole);
      cell = whole;
    } else {
      const float reading =
          ToSingle(ParseNumber(std::string_view(begin, static_cast<std::size_t>(colon - begin))));
      long double hour = reading;
      if (pm) {
        if (reading != 12) hour = static_cast<long double>(reading) + 12;
      } else if (am && reading == 12) {
        hour = 0;
      }
      candidate = ToSingle(hour);
      if (candidate == 0) candidate = kLastCell;
      cell = RoundToInt(candidate);
      if (cell < 0 || cell > kLastCell) return;
    }
    state_.currentHour = candidate;
    currentCell_ = cell;
  } else if (state_.currentHour == 0) {
    state_.currentHour = kLastCell;
    currentCell_ = kLastCell;
  }
  float& count = currentCell_ >= 0 ? state_.hours[static_cast<std::size_t>(currentCell_)]
                                   : CheckedIndex(state_.hours, state_.currentHour);
  count += 1;
  if (count > state_.topHourCount) state_.topHourCount = count;
}

}  // namespace kestramo
