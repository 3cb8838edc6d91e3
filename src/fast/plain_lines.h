// The runs of day log lines that need none of the line reader's decisions,
// found in one vector pass over a buffer rather than line by line.
#ifndef KESTRAMO_FAST_PLAIN_LINES_H_
#define KESTRAMO_FAST_PLAIN_LINES_H_

#include <cstddef>

namespace kestramo {

// [begin, end) starts at the start of a line. Gives the length of a prefix
// made of whole lines that need none of the line reader's decisions but
// their line ends: no zero byte, no byte 26, no line longer than maxLine.
// A carriage return or a line feed ends a line, and the other one of the
// pair directly after it belongs to the same line end. The prefix ends at
// the last line start that its two neighbouring bytes decide: a line end
// byte before it, and at it (inside the range) a byte that cannot pair with
// that one. maxLine is at least 64: a line that long cannot end inside the
// 64 bytes that the pass looks at together.
inline constexpr std::size_t kMinPlainLineLimit = 64;

// The instructions the pass may use; the result never depends on them.
// kBest picks the widest the processor has (AVX2 where there is one);
// kBaseline the vectors every processor of its kind has (SSE2, NEON);
// kScalar plain C++, the reference and the fallback elsewhere.
enum class ScanInstructions { kBest, kBaseline, kScalar };

std::size_t plainLinesLength(const char* begin, const char* end, std::size_t maxLine,
                             ScanInstructions instructions = ScanInstructions::kBest);

// The same pass, copying the bytes it looks at to target on the way, for
// another core to read: its stores bypass this core's cache where the
// processor has such stores. target is aligned to kCopyAlignment and has
// room for end - begin bytes; of them, the first (the result) are the
// run's, the rest are not to be relied on.
inline constexpr std::size_t kCopyAlignment = 32;
std::size_t copyPlainLines(const char* begin, const char* end, std::size_t maxLine, char* target,
                           ScanInstructions instructions = ScanInstructions::kBest);

}  // namespace kestramo

#endif  // KESTRAMO_FAST_PLAIN_LINES_H_
