#include "fast/line_analysis.h"

#include <algorithm>
#include <cassert>
#include <system_error>

#include "fast/block_pipeline.h"
#include "fast/block_summary.h"
#include "fast/fast_reader.h"
#include "fast/line_block.h"
#include "fast/plain_lines.h"
#include "logs/keywords.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::string_view kMark = "-|/|\\";
constexpr std::string_view kCursorLeft = "\x1d";

// RoundToInt(hour) when the hour is a whole cell of the table, else -1.
int knownCell(float hour) {
  return hour >= 0 && hour <= kLastCell && hour == static_cast<float>(static_cast<int>(hour))
             ? static_cast<int>(hour)
             : -1;
}

// The run of whole lines at the front of the line reader's buffer that need
// none of its decisions but their line ends, taken from it.
std::string_view takePlainLines(InputChannels& inputs) {
  BufferedBytes buffered = inputs.buffered(kLogChannel);
  const std::size_t length = plainLinesLength(buffered.begin(), buffered.end(), kMaxItemLength);
  buffered.take(length);
  return {buffered.begin(), length};
}

const char* keywordIn(std::string_view line) {
  const char* const end = line.data() + line.size();
  const char* keyword = findKeyword(line.data(), end);
  return keyword == end ? nullptr : keyword;
}

}  // namespace

LineAnalyser::LineAnalyser(StatsConfig& config, LogState& state, const AnalysisThreads& threads)
    : config_(config), state_(state), threads_(threads) {
  if (threads_.workers > 0) {
    threads_.blocks = std::max(threads_.blocks, threads_.workers + 1);
    threads_.blockBytes = std::max(threads_.blockBytes, kInputReadSize + 1);
    threads_.blockSegments = std::max<std::size_t>(threads_.blockSegments, 1);
  }
}

LineAnalyser::~LineAnalyser() = default;

void LineAnalyser::prepare() {
  examiner_.useDoors(config_);
  checkEveryDoor_ = false;
  for (int door = 1; door <= static_cast<int>(config_.doorCount); ++door) {
    if (config_.doorTable[static_cast<std::size_t>(door)].usageCount > state_.topDoorCount) {
      checkEveryDoor_ = true;
    }
  }
  topDoor_ = -1;
  currentCell_ = knownCell(state_.currentHour);
}

void LineAnalyser::analyseLine(std::string_view line) {
  prepare();
  countLine(line.data(), line.size(), keywordIn(line));
}

void LineAnalyser::readDayLog(Console& console, InputChannels& inputs) {
  prepare();
  dates_.clear();
  if (!pipeline_ && !readAlone(console, inputs)) return;
  if (startWorkers()) {
    readWithWorkers(console, inputs);
  } else {
    readAlone(console, inputs);
  }
}

bool LineAnalyser::workersWanted() const {
  return threads_.workers > 0 && bytesAlone_ >= threads_.aloneBytes;
}

// True when it stopped for the workers to take over, false at the end of
// the log.
bool LineAnalyser::readAlone(Console& console, InputChannels& inputs) {
  while (!workersWanted()) {
    const std::string_view text = takePlainLines(inputs);
    if (!text.empty()) {
      analyseText(console, text);
      bytesAlone_ += text.size();
    } else if (readSlowLine(inputs, [] {})) {
      readLineInOrder(console, line_.data(), line_.size(), keywordIn(line_));
      bytesAlone_ += line_.size() + 1;
    } else {
      return false;
    }
  }
  return true;
}

// A line the buffer does not hold whole, or one with bytes that need the
// reader's decisions: the line reader proper, into line_. False at the end
// of the log. A failure of the read comes after everything the lines before
// it showed or raised (finishEarlierLines), and the line it was reading
// counts, as lineCount grows before each read.
template <typename FinishEarlierLines>
bool LineAnalyser::readSlowLine(InputChannels& inputs, FinishEarlierLines&& finishEarlierLines) {
  bool inLine = false;
  try {
    if (inputs.atEndOfData(kLogChannel)) return false;
    inLine = true;
    inputs.readLine(kLogChannel, line_);
    return true;
  } catch (...) {
    finishEarlierLines();
    if (inLine) state_.lineCount += 1;
    throw;
  }
}

// Without threads to be had (a process limit) the same result comes alone.
bool LineAnalyser::startWorkers() {
  if (threads_.workers == 0) return false;
  if (pipeline_) return true;
  for (std::size_t i = 0; i < threads_.workers; ++i) {
    workerExaminers_.push_back(std::make_unique<LineExaminer>());
  }
  try {
    pipeline_ = std::make_unique<BlockPipeline>(
        threads_.workers, threads_.blocks, threads_.blockBytes, threads_.blockSegments,
        [this](std::size_t worker, PipelineBlock& block) {
          summariseBlock(*workerExaminers_[worker], block.lines, datesWanted_, block.summary);
        });
  } catch (const std::system_error&) {
    workerExaminers_.clear();
    threads_.workers = 0;
    return false;
  }
  return true;
}

void LineAnalyser::readWithWorkers(Console& console, InputChannels& inputs) {
  pipeline_->reset();  // no worker is busy from here until the first submit
  filling_ = nullptr;
  for (const auto& examiner : workerExaminers_) examiner->useDoors(config_);
  for (;;) {
    if (!copyBufferedText(console, inputs)) {
      if (!readSlowLine(inputs, [&] { finishBlocks(console); })) {
        finishBlocks(console);
        return;
      }
      addLine(console, line_);
    }
    while (PipelineBlock* done = pipeline_->oldest(false)) retire(console, *done);
  }
}

// The run of plain lines at the front of the reader's buffer goes into the
// block as the pass finds it, so that its bytes are loaded once on this
// thread, the busiest one. False when there is no such run.
bool LineAnalyser::copyBufferedText(Console& console, InputChannels& inputs) {
  BufferedBytes buffered = inputs.buffered(kLogChannel);
  if (buffered.empty()) return false;
  if (filling_ == nullptr) filling_ = freeBlock(console);
  std::size_t room = 0;
  char* target = filling_->lines.textRoom(room);
  if (room < buffered.size()) {
    // An empty block has room for a whole buffer.
    nextBlock(console);
    target = filling_->lines.textRoom(room);
    assert(room >= buffered.size());
  }
  const std::size_t length =
      copyPlainLines(buffered.begin(), buffered.end(), kMaxItemLength, target);
  buffered.take(length);
  if (length == 0) return false;
  filling_->lines.addCopiedText(length);
  return true;
}

void LineAnalyser::addLine(Console& console, std::string_view line) {
  if (filling_ == nullptr) filling_ = freeBlock(console);
  if (filling_->lines.addLine(line)) return;
  nextBlock(console);
  [[maybe_unused]] const bool added = filling_->lines.addLine(line);
  assert(added);
}

// Hands the block being filled to the workers and takes a free one.
void LineAnalyser::nextBlock(Console& console) {
  pipeline_->submit(filling_);
  filling_ = freeBlock(console);
}

PipelineBlock* LineAnalyser::freeBlock(Console& console) {
  for (;;) {
    if (PipelineBlock* block = pipeline_->acquire()) return block;
    [[maybe_unused]] const bool moved = advanceBlocks(console);
    assert(moved);  // no block is free, so some are in flight
  }
}

// One step towards retiring the blocks in flight: retire the oldest if it
// is done, else examine a block no worker has taken, else wait for the
// oldest. The reader thus examines blocks only while the workers cannot
// keep up, and never waits while a block is still queued. False when no
// block is in flight.
bool LineAnalyser::advanceBlocks(Console& console) {
  if (PipelineBlock* done = pipeline_->oldest(false)) {
    retire(console, *done);
    return true;
  }
  if (examineQueued()) return true;
  PipelineBlock* oldest = pipeline_->oldest(true);
  if (oldest == nullptr) return false;
  retire(console, *oldest);
  return true;
}

// False when no block was waiting for a worker.
bool LineAnalyser::examineQueued() {
  PipelineBlock* queued = pipeline_->takeQueued();
  if (queued == nullptr) return false;
  summariseBlock(examiner_, queued->lines, datesWanted_, queued->summary);
  pipeline_->done(queued);
  return true;
}

void LineAnalyser::finishBlocks(Console& console) {
  if (filling_ != nullptr) {
    if (filling_->lines.empty()) {
      pipeline_->release(filling_);
    } else {
      pipeline_->submit(filling_);
    }
    filling_ = nullptr;
  }
  while (advanceBlocks(console)) {
  }
}

void LineAnalyser::retire(Console& console, PipelineBlock& block) {
  if (summaryFits(block.summary)) {
    // No line of the block fails, so its marks may all be drawn first.
    advanceLines(console, block.summary.lines);
    addSummary(block.summary);
    dates_.addLater(block.summary.dates);
  } else {
    analyseBlock(console, block.lines);
  }
  pipeline_->retire();
}

// A summary adds up to what the lines would have done one by one unless a
// line failed, or a count would reach the point where adding one stops
// changing it, or the state holds something only the line-by-line rules
// decide. Such a block is read again line by line.
bool LineAnalyser::summaryFits(const BlockSummary& summary) const {
  if (!summary.complete || checkEveryDoor_) return false;
  bool fits = true;
  summary.credited.forEach([&](int door) {
    const double count = config_.doorTable[static_cast<std::size_t>(door)].usageCount;
    if (count + summary.credits[static_cast<std::size_t>(door)] > kExactCountLimit) fits = false;
  });
  std::array<double, 25> added{};
  for (std::size_t cell = 0; cell < added.size(); ++cell) added[cell] = summary.cells[cell];
  if (summary.leadingCarried > 0) {
    const int cell = knownCell(countedHour(state_.currentHour));
    if (cell < 0) return false;
    added[static_cast<std::size_t>(cell)] += summary.leadingCarried;
  }
  for (std::size_t cell = 0; cell < added.size(); ++cell) {
    if (state_.hours[cell] + added[cell] > kExactCountLimit) fits = false;
  }
  return fits;
}

void LineAnalyser::addSummary(const BlockSummary& summary) {
  // The title goes to the door that first reached the new top count: the
  // one whose last credit in the block came first, the lower number on the
  // same line.
  float best = state_.topDoorCount;
  int winner = -1;
  std::uint32_t winnerLine = 0;
  summary.credited.forEach([&](int j) {
    DoorRecord& door = config_.doorTable[static_cast<std::size_t>(j)];
    door.usageCount += static_cast<float>(summary.credits[static_cast<std::size_t>(j)]);
    const std::uint32_t line = summary.lastCredit[static_cast<std::size_t>(j)];
    if (door.usageCount > best || (winner >= 0 && door.usageCount == best && line < winnerLine)) {
      best = door.usageCount;
      winner = j;
      winnerLine = line;
    }
  });
  if (winner >= 0) {
    state_.topDoorCount = best;
    if (topDoor_ != winner) {
      state_.topDoorName = config_.doorTable[static_cast<std::size_t>(winner)].displayName;
      topDoor_ = winner;
    }
  }
  if (summary.leadingCarried > 0) {
    carryHour();
    addToCell(currentCell_, static_cast<float>(summary.leadingCarried));
  }
  for (std::size_t cell = 0; cell < summary.cells.size(); ++cell) {
    if (summary.cells[cell] != 0) {
      addToCell(static_cast<int>(cell), static_cast<float>(summary.cells[cell]));
    }
  }
  if (summary.timed) {
    state_.currentHour = summary.lastHour;
    currentCell_ = summary.lastCell;
  }
}

// Examining a line changes no mark and prints nothing, so the marks of the
// text's lines are drawn together after them; a line that fails first has
// the marks up to its own drawn, as if they had come line by line.
void LineAnalyser::analyseText(Console& console, std::string_view text) {
  const char* const end = text.data() + text.size();
  const char* keyword = findKeyword(text.data(), end);
  std::size_t unmarked = 0;
  try {
    forEachPlainLine(
        text, keyword, end,
        [&](const char* line, std::size_t length, const char* at) {
          ++unmarked;
          countLine(line, length, at);
        },
        [&](std::size_t emptyLines) { unmarked += emptyLines; });
  } catch (...) {
    advanceLines(console, unmarked);
    throw;
  }
  advanceLines(console, unmarked);
}

void LineAnalyser::analyseBlock(Console& console, const LineBlock& block) {
  block.forEachLine([&](const char* line, std::size_t length,
                        const char* keyword) { readLineInOrder(console, line, length, keyword); },
                    [&](std::size_t emptyLines) { advanceLines(console, emptyLines); });
}

void LineAnalyser::readLineInOrder(Console& console, const char* line, std::size_t length,
                                   const char* keyword) {
  state_.lineCount += 1;
  showMark(console);
  countLine(line, length, keyword);
}

void LineAnalyser::countLine(const char* line, std::size_t length, const char* keyword) {
  examiner_.examine(line, length, keyword, facts_);
  if (datesWanted_) dates_.addLine(std::string_view(line, length));
  apply(facts_);
}

// The marks of count lines read already, as they would have come line by
// line: only every third line draws, and resetting the cycles is
// idempotent, so one reset before each mark and one after the last stand
// for all the lines between.
void LineAnalyser::advanceLines(Console& console, std::size_t count) {
  if (count == 0) return;
  const auto before = static_cast<std::int64_t>(state_.lineCount);
  const auto limit = static_cast<std::int64_t>(kExactCountLimit);
  const std::int64_t after = std::min(before + static_cast<std::int64_t>(count), limit);
  // 2^24 is no multiple of three, so a count stopped there shows no mark.
  const std::int64_t marks = after / 3 - before / 3;
  if (marks > 0 && !(console.redirected() && drawMarksAtOnce(console, marks))) {
    for (std::int64_t mark = 1; mark <= marks; ++mark) {
      state_.lineCount = static_cast<float>((before / 3 + mark) * 3);
      resetMarks();
      drawMark(console);
    }
  }
  if (before + static_cast<std::int64_t>(count) > (after / 3) * 3) resetMarks();
  state_.lineCount = static_cast<float>(after);
}

// On the redirected stream the marks are bytes alone (no colour shows), and
// the position and colour come round every 5 and 15 marks: the bytes are
// made from the two counters and printed in one go. False, drawing
// nothing, for counters outside their cycles, which only mark by mark
// behave as they should.
bool LineAnalyser::drawMarksAtOnce(Console& console, std::int64_t marks) {
  const float position = state_.markPosition;
  const float colour = state_.markColour;
  if (!(position >= 0 && position <= 5 && colour >= 0 && colour <= 15) ||
      position != static_cast<float>(static_cast<int>(position)) ||
      colour != static_cast<float>(static_cast<int>(colour))) {
    return false;
  }
  int p = static_cast<int>(position);
  int c = static_cast<int>(colour);
  std::array<char, 512> bytes;
  std::size_t size = 0;
  for (std::int64_t mark = 0; mark < marks; ++mark) {
    p = p == 5 ? 1 : p + 1;
    c = c == 15 ? 1 : c + 1;
    bytes[size++] = kCursorLeft[0];
    bytes[size++] = kMark[static_cast<std::size_t>(p) - 1];
    if (size == bytes.size()) {
      console.printByteItems(std::string_view(bytes.data(), size));
      size = 0;
    }
  }
  console.printByteItems(std::string_view(bytes.data(), size));
  state_.markPosition = static_cast<float>(p);
  state_.markColour = static_cast<float>(c);
  console.setColour(c, 0);
  return true;
}

void LineAnalyser::showMark(Console& console) {
  resetMarks();
  // lineCount is a whole number (it only ever grows by one, and stops at
  // 2^24), so no rounding is needed.
  if (static_cast<std::int32_t>(state_.lineCount) % 3 == 0) drawMark(console);
}

void LineAnalyser::resetMarks() {
  if (state_.markPosition == 5) state_.markPosition = 0;
  if (state_.markColour == 15) state_.markColour = 0;
}

void LineAnalyser::drawMark(Console& console) {
  state_.markPosition += 1;
  state_.markColour += 1;
  console.setColour(static_cast<int>(state_.markColour), 0);
  console.printText(kCursorLeft);
  console.printText(kMark.substr(static_cast<std::size_t>(state_.markPosition) - 1, 1));
}

void LineAnalyser::apply(const LineFacts& facts) {
  if (!facts.counted) return;
  if (facts.startFailure != 0) throw Failure(facts.startFailure);
  if (!checkEveryDoor_) {
    facts.doors.forEach([this](int door) { credit(door); });
  } else {
    checkEveryDoor_ = false;
    for (int j = 1; j <= static_cast<int>(config_.doorCount); ++j) {
      DoorRecord& door = config_.doorTable[static_cast<std::size_t>(j)];
      if (facts.doors.contains(j)) door.usageCount += 1;
      if (door.usageCount > state_.topDoorCount) {
        state_.topDoorCount = door.usageCount;
        state_.topDoorName = door.displayName;
        topDoor_ = j;
      }
    }
  }
  if (facts.hourFailure != 0) throw Failure(facts.hourFailure);
  switch (facts.hour) {
    case LineFacts::Hour::kTime:
      state_.currentHour = facts.value;
      currentCell_ = facts.cell;
      addToCell(currentCell_, 1);
      break;
    case LineFacts::Hour::kCarried:
      carryHour();
      if (currentCell_ >= 0) {
        addToCell(currentCell_, 1);
      } else {
        float& count = CheckedIndex(state_.hours, state_.currentHour);
        count += 1;
        if (count > state_.topHourCount) state_.topHourCount = count;
      }
      break;
    case LineFacts::Hour::kNone:
      break;
  }
}

void LineAnalyser::carryHour() {
  const float hour = countedHour(state_.currentHour);
  if (hour == state_.currentHour) return;
  state_.currentHour = hour;
  currentCell_ = knownCell(hour);
}

// A single's own addition rounds as ToSingle of the exact sum does, so
// adding one here, and a block's whole sums within 2^24, count as the
// board's arithmetic does.
void LineAnalyser::credit(int j) {
  DoorRecord& door = config_.doorTable[static_cast<std::size_t>(j)];
  door.usageCount += 1;
  if (door.usageCount > state_.topDoorCount) {
    state_.topDoorCount = door.usageCount;
    if (topDoor_ != j) {
      state_.topDoorName = door.displayName;
      topDoor_ = j;
    }
  }
}

void LineAnalyser::addToCell(int cell, float lines) {
  float& count = state_.hours[static_cast<std::size_t>(cell)];
  count += lines;
  if (count > state_.topHourCount) state_.topHourCount = count;
}

std::unique_ptr<DayLogReader> makeFastReader(StatsConfig& config, LogState& state,
                                             unsigned processors) {
  return std::make_unique<LineAnalyser>(config, state, analysisThreadsFor(processors));
}

}  // namespace kestramo
