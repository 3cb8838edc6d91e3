#include "fast/block_pipeline.h"

#include <cassert>

namespace kestramo {

BlockPipeline::BlockPipeline(std::size_t workers, std::size_t blocks, std::size_t blockBytes,
                             std::size_t blockLines, Work work)
    : work_(std::move(work)) {
  {
    MutexLock lock(mutex_);
    for (std::size_t i = 0; i < blocks; ++i) {
      blocks_.push_back(std::make_unique<Block>(blockBytes, blockLines, i));
      free_.push_back(blocks_.back().get());
    }
    done_.assign(blocks, false);
  }
  try {
    for (std::size_t worker = 0; worker < workers; ++worker) {
      threads_.emplace_back([this, worker] { run(worker); });
      MutexLock lock(mutex_);
      ++workers_;
    }
  } catch (...) {
    // The host gave fewer threads than asked for: the ones already running
    // are stopped before the refusal reaches the caller.
    stop();
    throw;
  }
}

BlockPipeline::~BlockPipeline() { stop(); }

void BlockPipeline::stop() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  workToDo_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void BlockPipeline::run(std::size_t worker) {
  MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && queue_.empty()) lock.wait(workToDo_);
    // Blocks already queued are still worked on, so that nobody waits for
    // a block that never gets done.
    if (queue_.empty()) return;
    Block* block = queue_.front();
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    try {
      work_(worker, *block);
    } catch (...) {
      // A worker must not end the process (memory running out, say): the
      // block's lines are read again, one by one, by the thread that owns
      // the run, where a failure is handled.
      block->summary.complete = false;
    }
    lock.lock();
    done_[block->number] = true;
    --busy_;
    workDone_.notify_all();
  }
}

BlockPipeline::Block* BlockPipeline::acquire() {
  MutexLock lock(mutex_);
  if (free_.empty()) return nullptr;
  Block* block = free_.back();
  free_.pop_back();
  return block;
}

void BlockPipeline::release(Block* block) {
  MutexLock lock(mutex_);
  block->lines.clear();
  free_.push_back(block);
}

void BlockPipeline::submit(Block* block) {
  {
    MutexLock lock(mutex_);
    done_[block->number] = false;
    submitted_.push_back(block);
    queue_.push_back(block);
  }
  workToDo_.notify_one();
}

BlockPipeline::Block* BlockPipeline::takeQueued() {
  MutexLock lock(mutex_);
  if (queue_.empty()) return nullptr;
  Block* block = queue_.front();
  queue_.pop_front();
  ++busy_;
  return block;
}

void BlockPipeline::done(Block* block) {
  MutexLock lock(mutex_);
  done_[block->number] = true;
  --busy_;
}

BlockPipeline::Block* BlockPipeline::oldest(bool wait) {
  MutexLock lock(mutex_);
  if (submitted_.empty()) return nullptr;
  Block* block = submitted_.front();
  if (!wait && !done_[block->number]) return nullptr;
  while (!done_[block->number]) lock.wait(workDone_);
  return block;
}

void BlockPipeline::retire() {
  MutexLock lock(mutex_);
  assert(!submitted_.empty() && done_[submitted_.front()->number]);
  Block* block = submitted_.front();
  submitted_.pop_front();
  block->lines.clear();
  free_.push_back(block);
}

void BlockPipeline::reset() {
  MutexLock lock(mutex_);
  while (!queue_.empty() || busy_ != 0) lock.wait(workDone_);
  submitted_.clear();
  free_.clear();
  for (const auto& block : blocks_) {
    block->lines.clear();
    free_.push_back(block.get());
  }
}

}  // namespace kestramo
