// Blocks of day log lines examined on worker threads and handed back in the
// order they were submitted. The pipeline owns a fixed number of blocks, so
// its memory does not grow with the logs. All calls come from one thread,
// the reading one; the work function runs on the workers.
#ifndef KESTRAMO_LOGS_BLOCK_PIPELINE_H_
#define KESTRAMO_LOGS_BLOCK_PIPELINE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "logs/line_examiner.h"

namespace kestramo {

class BlockPipeline {
 public:
  struct Block {
    Block(std::size_t bytes, std::size_t lines) : lines(bytes, lines) {}
    LineBlock lines;
    BlockSummary summary;
    bool done = false;  // guarded by the pipeline's mutex
  };
  // Runs on a worker thread, numbered from 0; must not throw.
  using Work = std::function<void(std::size_t worker, Block& block)>;

  BlockPipeline(std::size_t workers, std::size_t blocks, std::size_t blockBytes,
                std::size_t blockLines, Work work);
  // Waits for the blocks being worked on, then stops the workers.
  ~BlockPipeline();

  // An empty block to fill, or nullptr when every block is submitted and
  // not yet retired.
  Block* acquire();
  // Gives back an acquired block that is not to be submitted.
  void release(Block* block);
  void submit(Block* block);
  // The oldest submitted block once its work is done (waiting for it when
  // wait is set), or nullptr: none submitted, or (not waiting) not done.
  Block* oldest(bool wait);
  // Frees the block that oldest returned.
  void retire();
  // Waits for the work in hand and frees every block, retired or not; for a
  // start after a run of blocks that was abandoned by a failure.
  void reset();

 private:
  void run(std::size_t worker);
  void stop();

  Work work_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable workDone_;
  std::vector<Block*> free_;
  std::deque<Block*> submitted_;  // oldest first
  std::deque<Block*> queue_;      // not yet taken by a worker
  std::size_t busy_ = 0;          // taken by a worker, not done
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_BLOCK_PIPELINE_H_
