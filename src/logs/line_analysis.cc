#include "logs/line_analysis.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <system_error>
#include <thread>

#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::string_view kMark = "-|/|\\";
constexpr std::string_view kCursorLeft = "\x1d";
constexpr int kLastCell = 24;
// From 2^24 on, adding one to a single no longer changes it: lineCount stops
// there, and so would a count.
constexpr double kCountLimit = 16777216.0;
// More workers than this wait more than they work: the reading thread sets
// the pace, and every wake-up costs it a system call.
constexpr std::size_t kMaxWorkers = 4;

}  // namespace

AnalysisThreads defaultAnalysisThreads() {
  AnalysisThreads threads;
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors < 2) return threads;
  threads.workers = std::min<std::size_t>(processors - 1, kMaxWorkers);
  threads.blocks = 2 * threads.workers;
  threads.blockBytes = 256 * 1024;
  threads.blockSegments = 256;
  return threads;
}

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
    if (config_.DoorTable[static_cast<std::size_t>(door)].usageCount > state_.topDoorCount) {
      checkEveryDoor_ = true;
    }
  }
  topDoor_ = -1;
  const float hour = state_.currentHour;
  currentCell_ =
      hour >= 0 && hour <= kLastCell && hour == static_cast<float>(static_cast<int>(hour))
          ? static_cast<int>(hour)
          : -1;
}

void LineAnalyser::analyseLine(std::string_view line) {
  prepare();
  const char* const end = line.data() + line.size();
  const char* keyword = findKeyword(line.data(), end);
  countLine(line.data(), line.size(), keyword == end ? nullptr : keyword);
}

void LineAnalyser::analyseDayLog(Console& console, InputChannels& inputs) {
  prepare();
  if (threads_.workers == 0) {
    readAlone(console, inputs);
  } else {
    readWithWorkers(console, inputs);
  }
}

void LineAnalyser::readAlone(Console& console, InputChannels& inputs) {
  for (;;) {
    const std::string_view text = inputs.takeBufferedText(kLogChannel);
    if (!text.empty()) {
      analyseText(console, text);
      continue;
    }
    // A line the buffer does not hold whole, or one with bytes that need
    // the reader's decisions: the line reader proper.
    if (inputs.atEndOfData(kLogChannel)) return;
    state_.lineCount += 1;  // counted before the read, which may fail
    inputs.readLine(kLogChannel, line_);
    showMark(console);
    const char* const end = line_.data() + line_.size();
    const char* keyword = findKeyword(line_.data(), end);
    countLine(line_.data(), line_.size(), keyword == end ? nullptr : keyword);
  }
}

void LineAnalyser::readWithWorkers(Console& console, InputChannels& inputs) {
  if (!pipeline_) {
    for (std::size_t i = 0; i < threads_.workers; ++i) {
      workerExaminers_.push_back(std::make_unique<LineExaminer>());
    }
    try {
      pipeline_ = std::make_unique<BlockPipeline>(
          threads_.workers, threads_.blocks, threads_.blockBytes, threads_.blockSegments,
          [this](std::size_t worker, BlockPipeline::Block& block) {
            summariseBlock(*workerExaminers_[worker], block.lines, block.summary);
          });
    } catch (const std::system_error&) {
      // No threads to be had (a process limit): the same result, alone.
      workerExaminers_.clear();
      threads_.workers = 0;
      readAlone(console, inputs);
      return;
    }
  }
  pipeline_->reset();  // no worker is busy from here until the first submit
  for (const auto& examiner : workerExaminers_) examiner->useDoors(config_);

  BlockPipeline::Block* block = nullptr;
  const auto acquire = [&] {
    for (;;) {
      if (BlockPipeline::Block* free = pipeline_->acquire()) return free;
      retire(console, *pipeline_->oldest(true));
    }
  };
  const auto add = [&](std::string_view bytes, bool text) {
    const auto addTo = [&] {
      return text ? block->lines.addText(bytes) : block->lines.addLine(bytes);
    };
    if (block == nullptr) block = acquire();
    if (addTo()) return;
    pipeline_->submit(block);
    block = acquire();
    [[maybe_unused]] const bool added = addTo();
    assert(added);
  };
  const auto finishBlocks = [&] {
    if (block != nullptr) {
      if (block->lines.empty()) {
        pipeline_->release(block);
      } else {
        pipeline_->submit(block);
      }
      block = nullptr;
    }
    retireAll(console);
  };

  for (;;) {
    const std::string_view text = inputs.takeBufferedText(kLogChannel);
    if (!text.empty()) {
      add(text, true);
    } else {
      // The line reader proper, as in readAlone; a failure of the read must
      // come after everything the lines before it showed or raised.
      bool inLine = false;
      bool atEnd = false;
      std::exception_ptr failure;
      try {
        atEnd = inputs.atEndOfData(kLogChannel);
        if (!atEnd) {
          inLine = true;
          inputs.readLine(kLogChannel, line_);
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (atEnd || failure) {
        finishBlocks();
        if (failure) {
          if (inLine) state_.lineCount += 1;
          std::rethrow_exception(failure);
        }
        return;
      }
      add(line_, false);
    }
    while (BlockPipeline::Block* done = pipeline_->oldest(false)) retire(console, *done);
  }
}

void LineAnalyser::retire(Console& console, BlockPipeline::Block& block) {
  const LineBlock& lines = block.lines;
  if (summaryFits(block.summary)) {
    // No line of the block fails, so its marks may all be drawn first.
    advanceLines(console, block.summary.lines);
    addSummary(block.summary);
  } else {
    analyseBlock(console, lines);
  }
  pipeline_->retire();
}

void LineAnalyser::retireAll(Console& console) {
  while (BlockPipeline::Block* done = pipeline_->oldest(true)) retire(console, *done);
}

// A summary adds up to what the lines would have done one by one unless a
// line failed, or a count would reach the point where adding one stops
// changing it, or the state holds something only the line-by-line rules
// decide. Such a block is read again line by line.
bool LineAnalyser::summaryFits(const BlockSummary& summary) const {
  if (!summary.complete || checkEveryDoor_) return false;
  bool fits = true;
  summary.credited.forEach([&](int door) {
    const double count = config_.DoorTable[static_cast<std::size_t>(door)].usageCount;
    if (count + summary.credits[static_cast<std::size_t>(door)] > kCountLimit) fits = false;
  });
  std::array<double, 25> added{};
  for (std::size_t cell = 0; cell < added.size(); ++cell) added[cell] = summary.cells[cell];
  if (summary.leadingCarried > 0) {
    const int cell = state_.currentHour == 0 ? kLastCell : currentCell_;
    if (cell < 0) return false;
    added[static_cast<std::size_t>(cell)] += summary.leadingCarried;
  }
  for (std::size_t cell = 0; cell < added.size(); ++cell) {
    if (state_.hours[cell] + added[cell] > kCountLimit) fits = false;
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
    DoorRecord& door = config_.DoorTable[static_cast<std::size_t>(j)];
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
      state_.topDoorName = config_.DoorTable[static_cast<std::size_t>(winner)].displayName;
      topDoor_ = winner;
    }
  }
  if (summary.leadingCarried > 0) {
    if (state_.currentHour == 0) {
      state_.currentHour = kLastCell;
      currentCell_ = kLastCell;
    }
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

void LineAnalyser::analyseText(Console& console, std::string_view text) {
  const char* const end = text.data() + text.size();
  const char* keyword = findKeyword(text.data(), end);
  forEachPlainLine(text, keyword, end, [&](const char* line, std::size_t length, const char* at) {
    readLineInOrder(console, line, length, at);
  });
}

void LineAnalyser::analyseBlock(Console& console, const LineBlock& block) {
  block.forEachLine([&](const char* line, std::size_t length, const char* keyword) {
    readLineInOrder(console, line, length, keyword);
  });
}

void LineAnalyser::readLineInOrder(Console& console, const char* line, std::size_t length,
                                   const char* keyword) {
  state_.lineCount += 1;
  showMark(console);
  countLine(line, length, keyword);
}

void LineAnalyser::countLine(const char* line, std::size_t length, const char* keyword) {
  examiner_.examine(line, length, keyword, facts_);
  apply(facts_);
}

// The lines are read already; each would add one to lineCount and then
// show its mark. Between two marks a line only resets the mark position
// and colour, which a second time changes nothing; so each mark is drawn
// after one reset, and the lines after the last mark reset once more.
void LineAnalyser::advanceLines(Console& console, std::size_t count) {
  if (count == 0) return;
  const auto before = static_cast<std::int64_t>(state_.lineCount);
  const auto limit = static_cast<std::int64_t>(kCountLimit);
  const std::int64_t after = std::min(before + static_cast<std::int64_t>(count), limit);
  // 2^24 is no multiple of three, so a count stopped there shows no mark.
  const std::int64_t marks = after / 3 - before / 3;
  for (std::int64_t mark = 1; mark <= marks; ++mark) {
    state_.lineCount = static_cast<float>((before / 3 + mark) * 3);
    resetMarks();
    drawMark(console);
  }
  if (before + static_cast<std::int64_t>(count) > (after / 3) * 3) resetMarks();
  state_.lineCount = static_cast<float>(after);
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
  if (!checkEveryDoor_) {
    facts.doors.forEach([this](int door) { credit(door); });
  } else {
    checkEveryDoor_ = false;
    for (int j = 1; j <= static_cast<int>(config_.doorCount); ++j) {
      DoorRecord& door = config_.DoorTable[static_cast<std::size_t>(j)];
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
      if (state_.currentHour == 0) {
        state_.currentHour = kLastCell;
        currentCell_ = kLastCell;
      }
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

// Adding one to a single rounds exactly as ToSingle of the exact sum does;
// so does adding a whole number while the sum stays within 2^24.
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

void LineAnalyser::addToCell(int cell, float lines) {
  float& count = state_.hours[static_cast<std::size_t>(cell)];
  count += lines;
  if (count > state_.topHourCount) state_.topHourCount = count;
}

}  // namespace kestramo
