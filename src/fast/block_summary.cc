/*
 * Examines one block's lines in order and adds their doors, hours and dates into a summary that
 * needs nothing from earlier blocks. Carried lines with no hour before them in the block are
 * counted apart.
 */
#include "fast/block_summary.h"

namespace kestramo {

void summariseBlock(LineExaminer& examiner, const LineBlock& block, bool datesWanted,
                    BlockSummary& summary) {
  summary = BlockSummary();
  LineFacts facts;
  std::uint32_t number = 0;
  bool failed = false;
  const auto visit = [&](const char* line, std::size_t length, const char* keyword) {
    if (failed) return;
    examiner.examine(line, length, keyword, facts);
    const std::uint32_t current = number++;
    if (datesWanted) summary.dates.addLine(std::string_view(line, length));
    // An uncounted line has already taken its number and given its dates.
    if (!facts.counted) return;
    // A failing line leaves summary.complete false: the block is read again
    // in order, where the failure leaves at its line.
    if (facts.startFailure != 0 || facts.hourFailure != 0) {
      failed = true;
      return;
    }
    facts.doors.forEach([&](int door) {
      ++summary.credits[static_cast<std::size_t>(door)];
      summary.lastCredit[static_cast<std::size_t>(door)] = current;
    });
    summary.credited.addAll(facts.doors);
    switch (facts.hour) {
      case LineFacts::Hour::kTime:
        summary.timed = true;
        summary.lastHour = facts.value;
        summary.lastCell = facts.cell;
        ++summary.cells[static_cast<std::size_t>(facts.cell)];
        break;
      case LineFacts::Hour::kCarried:
        // A carried line counts in the last timed line's cell: two carried, one timed and one
        // carried give leadingCarried 2 and that cell 2.
        if (summary.timed) {
          ++summary.cells[static_cast<std::size_t>(summary.lastCell)];
        } else {
          ++summary.leadingCarried;
        }
        break;
      case LineFacts::Hour::kNone:
        break;
    }
  };
  block.forEachLine(visit, [&](std::size_t emptyLines) {
    // Empty lines take numbers too, so after three leading empty lines the first visited line is
    // number 3.
    if (!failed) number += static_cast<std::uint32_t>(emptyLines);
  });
  summary.lines = number;
  summary.complete = !failed;
}

}  // namespace kestramo
