// Blocks of day log lines examined on worker threads and handed back in the
// order they were submitted. The pipeline owns a fixed number of blocks, so
// its memory does not grow with the logs. All calls come from one thread,
// the reading one; the work function runs on the workers. A block belongs
// to the reading thread from acquire to submit and from oldest to retire,
// and to one worker in between.
#ifndef KESTRAMO_FAST_BLOCK_PIPELINE_H_
#define KESTRAMO_FAST_BLOCK_PIPELINE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "fast/block_summary.h"
#include "fast/line_block.h"
#include "fast/thread_safety.h"

namespace kestramo {

struct PipelineBlock {
  PipelineBlock(std::size_t bytes, std::size_t lines, std::size_t number)
      : lines(bytes, lines), number(number) {}
  LineBlock lines;
  BlockSummary summary;
  const std::size_t number;  // index into the pipeline's blocks
};

class BlockPipeline {
 public:
  using Block = PipelineBlock;
  // Runs on a worker thread, numbered from 0. Should not throw: a block
  // whose work throws comes back with an incomplete summary.
  using Work = std::function<void(std::size_t worker, Block& block)>;

  // Starts the workers; throws std::system_error when the host has no
  // thread to give (the ones started are stopped first).
  BlockPipeline(std::size_t workers, std::size_t blocks, std::size_t blockBytes,
                std::size_t blockLines, Work work);
  // Waits for the blocks being worked on, then stops the workers.
  ~BlockPipeline();

  // An empty block to fill, or nullptr when every block is submitted and
  // not yet retired.
  Block* acquire() KESTRAMO_EXCLUDES(mutex_);
  // Gives back an acquired block that is not to be submitted.
  void release(Block* block) KESTRAMO_EXCLUDES(mutex_);
  void submit(Block* block) KESTRAMO_EXCLUDES(mutex_);
  // The oldest submitted block no worker has taken yet, taken back for the
  // reading thread to work on itself, or nullptr; it stays in line for
  // oldest, and done hands it back.
  Block* takeQueued() KESTRAMO_EXCLUDES(mutex_);
  // Marks a block from takeQueued as worked on.
  void done(Block* block) KESTRAMO_EXCLUDES(mutex_);
  // The oldest submitted block once its work is done (waiting for it when
  // wait is set), or nullptr: none submitted, or (not waiting) not done.
  Block* oldest(bool wait) KESTRAMO_EXCLUDES(mutex_);
  // Frees the block that oldest returned.
  void retire() KESTRAMO_EXCLUDES(mutex_);
  // Waits for the work in hand and frees every block, retired or not; for a
  // start after a run of blocks that was abandoned by a failure.
  void reset() KESTRAMO_EXCLUDES(mutex_);

 private:
  void run(std::size_t worker) KESTRAMO_EXCLUDES(mutex_);
  void stop() KESTRAMO_EXCLUDES(mutex_);

  const Work work_;
  std::vector<std::unique_ptr<Block>> blocks_;  // fixed after construction
  Mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable workDone_;
  std::vector<Block*> free_ KESTRAMO_GUARDED_BY(mutex_);
  std::deque<Block*> submitted_ KESTRAMO_GUARDED_BY(mutex_);  // oldest first
  std::deque<Block*> queue_ KESTRAMO_GUARDED_BY(mutex_);      // not yet taken by a worker
  std::vector<bool> done_ KESTRAMO_GUARDED_BY(mutex_);        // by block number
  std::size_t busy_ KESTRAMO_GUARDED_BY(mutex_) = 0;          // taken by a worker, not done
  bool stopping_ KESTRAMO_GUARDED_BY(mutex_) = false;
  std::size_t workers_ KESTRAMO_GUARDED_BY(mutex_) = 0;  // running
  std::vector<std::thread> threads_;                     // touched by the reading thread only
};

}  // namespace kestramo

#endif  // KESTRAMO_FAST_BLOCK_PIPELINE_H_
