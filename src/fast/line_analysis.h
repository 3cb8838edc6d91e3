// The program's reader of the day logs (its hot path): the classification
// and counting of day log lines (the door keyword and the "Opened" prefix,
// the doors named in the line, the hour of the line) and the spinning
// progress mark. It takes whole runs of lines from the line reader's buffer;
// with worker threads, blocks of lines are examined on the workers and their
// sums are added in the order of the lines. The counts, the console output
// and the failures are exactly those of ReferenceLineAnalyser (logs/), which
// reads one line and one door at a time.
#ifndef KESTRAMO_FAST_LINE_ANALYSIS_H_
#define KESTRAMO_FAST_LINE_ANALYSIS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/stats_config.h"
#include "fast/analysis_threads.h"
#include "fast/line_examiner.h"
#include "io/console.h"
#include "io/input.h"
#include "logs/day_log_reader.h"
#include "logs/log_state.h"

namespace kestramo {

class BlockPipeline;
class LineBlock;
struct BlockSummary;
struct PipelineBlock;

class LineAnalyser final : public DayLogReader {
 public:
  // Keeps references to config and state, which must outlive it. The door
  // table may change between calls (it is indexed again when it does).
  // Without workers in threads, every line is read on the calling thread.
  LineAnalyser(StatsConfig& config, LogState& state, const AnalysisThreads& threads = {});
  ~LineAnalyser() override;

  // Counts one line: door credits, the top door, the hour table. Failure 6
  // when the keyword stands so far right that the search start overflows.
  void analyseLine(std::string_view line);

  void readDayLog(Console& console, InputChannels& inputs) override;

 private:
  void prepare();
  bool readAlone(Console& console, InputChannels& inputs);
  bool workersWanted() const;
  bool startWorkers();
  void readWithWorkers(Console& console, InputChannels& inputs);
  template <typename FinishEarlierLines>
  bool readSlowLine(InputChannels& inputs, FinishEarlierLines&& finishEarlierLines);

  // The reading thread's side of the workers: filling blocks in the order
  // of the lines, and retiring them in the same order.
  bool copyBufferedText(Console& console, InputChannels& inputs);
  void addLine(Console& console, std::string_view line);
  void nextBlock(Console& console);
  PipelineBlock* freeBlock(Console& console);
  bool advanceBlocks(Console& console);
  bool examineQueued();
  void finishBlocks(Console& console);
  void retire(Console& console, PipelineBlock& block);
  bool summaryFits(const BlockSummary& summary) const;
  void addSummary(const BlockSummary& summary);

  void analyseText(Console& console, std::string_view text);
  void analyseBlock(Console& console, const LineBlock& block);
  // One line as the reference reads it, once the line has been read.
  void readLineInOrder(Console& console, const char* line, std::size_t length, const char* keyword);
  void countLine(const char* line, std::size_t length, const char* keyword);
  void advanceLines(Console& console, std::size_t count);
  void showMark(Console& console);
  void resetMarks();
  void drawMark(Console& console);
  bool drawMarksAtOnce(Console& console, std::int64_t marks);
  void apply(const LineFacts& facts);
  void carryHour();
  void credit(int door);
  void addToCell(int cell, float lines);

  StatsConfig& config_;
  LogState& state_;
  AnalysisThreads threads_;
  LineExaminer examiner_;
  LineFacts facts_;
  // Door counts only grow, and every counted line leaves topDoorCount at the
  // largest of them; only when a caller set them otherwise must a line look
  // at every door.
  bool checkEveryDoor_ = false;
  int topDoor_ = -1;            // the door whose display name topDoorName holds; -1: not known
  int currentCell_ = -1;        // RoundToInt(currentHour) when it is a cell; -1: not known
  std::string line_;            // a line that readLine had to assemble
  std::size_t bytesAlone_ = 0;  // of the run's logs, read before the workers started
  std::vector<std::unique_ptr<LineExaminer>> workerExaminers_;
  std::unique_ptr<BlockPipeline> pipeline_;
  PipelineBlock* filling_ = nullptr;  // the block the next lines go to
};

}  // namespace kestramo

#endif  // KESTRAMO_FAST_LINE_ANALYSIS_H_
