#include "fast/block_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestramo {
namespace {

constexpr std::size_t kWorkers = 3;
constexpr std::size_t kBlocks = 5;

// Each block carries the number of its submission, written by the reading
// thread before submit and read by the worker after it; the worker answers
// in the summary. Workers take uneven times, so that later blocks are often
// done first.
class PipelineTest : public testing::Test {
 protected:
  PipelineTest()
      : pipeline_(kWorkers, kBlocks, 1024, 4,
                  [this](std::size_t worker, BlockPipeline::Block& b) { work(worker, b); }) {}

  void work(std::size_t worker, BlockPipeline::Block& block) {
    EXPECT_LT(worker, kWorkers);
    const int tag = tags_[block.number];
    std::this_thread::sleep_for(std::chrono::microseconds((tag * 7919) % 300));
    if (tag == throwingTag_) {
      block.summary.complete = true;
      throw std::runtime_error("work that fails");
    }
    block.summary = BlockSummary();
    block.summary.complete = true;
    block.summary.lines = static_cast<std::uint32_t>(2 * tag + 1);
  }

  BlockPipeline::Block* submitNext() {
    BlockPipeline::Block* block = pipeline_.acquire();
    if (block == nullptr) return nullptr;
    EXPECT_TRUE(block->lines.empty());
    EXPECT_TRUE(block->lines.addLine("door at 10:00"));
    tags_[block->number] = next_++;
    pipeline_.submit(block);
    return block;
  }

  // Submits count blocks, retiring the oldest whenever none is free, and
  // gives the submission numbers in the order the blocks came back.
  std::vector<int> runBlocks(int count, std::vector<bool>* complete = nullptr) {
    std::vector<int> order;
    const auto retireOldest = [&](bool wait) {
      BlockPipeline::Block* done = pipeline_.oldest(wait);
      if (done == nullptr) return false;
      order.push_back(static_cast<int>(done->summary.lines - 1) / 2);
      if (complete != nullptr) complete->push_back(done->summary.complete);
      if (!done->summary.complete) order.back() = tags_[done->number];
      pipeline_.retire();
      return true;
    };
    for (int i = 0; i < count; ++i) {
      while (submitNext() == nullptr) retireOldest(true);
      while (retireOldest(false)) {
      }
    }
    while (retireOldest(true)) {
    }
    return order;
  }

  static std::vector<int> sequence(int from, int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(from + i);
    return numbers;
  }

  std::array<int, kBlocks> tags_{};
  int next_ = 0;
  int throwingTag_ = -1;
  BlockPipeline pipeline_;
};

TEST_F(PipelineTest, BlocksComeBackInTheOrderTheyWereSubmitted) {
  EXPECT_EQ(pipeline_.oldest(false), nullptr);
  EXPECT_EQ(pipeline_.oldest(true), nullptr);  // nothing submitted: no wait
  EXPECT_EQ(runBlocks(200), sequence(0, 200));
}

TEST_F(PipelineTest, ResetFreesEveryBlockOfAnAbandonedRun) {
  // A run that a failure abandoned: blocks submitted, one retired, one
  // acquired and neither submitted nor released.
  for (int i = 0; i < 3; ++i) ASSERT_NE(submitNext(), nullptr);
  ASSERT_NE(pipeline_.oldest(true), nullptr);
  pipeline_.retire();
  ASSERT_NE(pipeline_.acquire(), nullptr);
  pipeline_.reset();

  EXPECT_EQ(pipeline_.oldest(false), nullptr);
  std::vector<BlockPipeline::Block*> all;
  while (BlockPipeline::Block* block = pipeline_.acquire()) {
    EXPECT_TRUE(block->lines.empty());
    all.push_back(block);
  }
  EXPECT_EQ(all.size(), kBlocks);
  for (BlockPipeline::Block* block : all) pipeline_.release(block);
  const int first = next_;
  EXPECT_EQ(runBlocks(20), sequence(first, 20));
}

TEST_F(PipelineTest, WorkThatThrowsLeavesItsBlockIncomplete) {
  throwingTag_ = 7;
  std::vector<bool> complete;
  EXPECT_EQ(runBlocks(15, &complete), sequence(0, 15));
  for (std::size_t i = 0; i < complete.size(); ++i) {
    EXPECT_EQ(complete[i], static_cast<int>(i) != 7) << i;
  }
}

// The reading thread takes back a block no worker has started and does the
// work itself; the block keeps its place in the order, and the workers'
// blocks before it are still waited for.
TEST(BlockPipeline, ABlockTakenBackKeepsItsPlace) {
  std::atomic<bool> open{false};
  BlockPipeline pipeline(2, 5, 1024, 4, [&](std::size_t, BlockPipeline::Block& block) {
    while (!open.load()) std::this_thread::yield();
    block.summary.lines = static_cast<std::uint32_t>(block.number);
  });
  std::vector<BlockPipeline::Block*> submitted;
  while (BlockPipeline::Block* block = pipeline.acquire()) {
    pipeline.submit(block);
    submitted.push_back(block);
  }
  // Two workers hold at most two of the five blocks.
  BlockPipeline::Block* taken = pipeline.takeQueued();
  ASSERT_NE(taken, nullptr);
  taken->summary.lines = static_cast<std::uint32_t>(taken->number);
  pipeline.done(taken);
  if (taken != submitted.front()) {
    EXPECT_EQ(pipeline.oldest(false), nullptr);
  }
  open.store(true);
  for (BlockPipeline::Block* expected : submitted) {
    BlockPipeline::Block* block = pipeline.oldest(true);
    ASSERT_EQ(block, expected);
    EXPECT_EQ(block->summary.lines, block->number);
    pipeline.retire();
  }
  EXPECT_EQ(pipeline.oldest(true), nullptr);
  EXPECT_EQ(pipeline.takeQueued(), nullptr);
}

TEST(BlockPipeline, StopsWithWorkStillQueued) {
  std::atomic<int> worked{0};
  {
    BlockPipeline pipeline(2, 4, 1024, 4,
                           [&](std::size_t, BlockPipeline::Block&) { worked.fetch_add(1); });
    while (BlockPipeline::Block* block = pipeline.acquire()) pipeline.submit(block);
  }
  EXPECT_EQ(worked.load(), 4);  // every queued block was still worked on
}

}  // namespace
}  // namespace kestramo
