// The runs of day log lines that need none of the line reader's decisions,
// found in one vector pass over a buffer rather than line by line.
#ifndef KESTRAMO_IO_PLAIN_LINES_H_
#define KESTRAMO_IO_PLAIN_LINES_H_

#include <cstddef>

namespace kestramo {

// [begin, end) starts at the start of a line. Gives the length of the
// longest prefix made of whole lines in which every carriage return ends a
// line and one line feed right after it belongs to that line end: a prefix
// with no zero byte, no byte 26, no carriage return after a line feed of the
// line's own, no line longer than maxLine, and whose last carriage return is
// followed by a byte inside the range (so its line feed test is decided).
// maxLine is at least 64: a line that long cannot end inside the 64 bytes
// that the pass looks at together.
inline constexpr std::size_t kMinPlainLineLimit = 64;

// The instructions the pass may use; the result never depends on them.
// kBest picks the widest the processor has.
enum class ScanInstructions { kBest, kSse2, kScalar };

std::size_t plainLinesLength(const char* begin, const char* end, std::size_t maxLine,
                             ScanInstructions instructions = ScanInstructions::kBest);

}  // namespace kestramo

#endif  // KESTRAMO_IO_PLAIN_LINES_H_
