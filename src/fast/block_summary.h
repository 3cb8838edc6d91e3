// What a block's lines add up to when they are examined away from the
// reading thread, whatever the state before them.
#ifndef KESTRAMO_FAST_BLOCK_SUMMARY_H_
#define KESTRAMO_FAST_BLOCK_SUMMARY_H_

#include <array>
#include <cstdint>

#include "fast/door_matcher.h"
#include "fast/line_block.h"
#include "fast/line_examiner.h"
#include "logs/line_dates.h"

namespace kestramo {

// Counts are whole numbers of lines; lines are numbered from 0 within the
// block.
struct BlockSummary {
  bool complete = false;  // false: a line raised a failure; the block must be read in order
  std::uint32_t lines = 0;
  DoorSet credited;
  std::array<std::uint32_t, 100> credits{};
  std::array<std::uint32_t, 100> lastCredit{};  // line of the door's last credit
  std::uint32_t leadingCarried = 0;             // carried lines before the first good time
  bool timed = false;                           // some line named an hour
  float lastHour = 0;                           // the last such line's hour value and cell
  int lastCell = 0;
  std::array<std::uint32_t, 25> cells{};  // lines counted in each cell, leading ones apart
  LineDates dates;                        // gathered only when dates are wanted
};

void summariseBlock(LineExaminer& examiner, const LineBlock& block, bool datesWanted,
                    BlockSummary& summary);

}  // namespace kestramo

#endif  // KESTRAMO_FAST_BLOCK_SUMMARY_H_
