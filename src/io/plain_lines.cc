#include "io/plain_lines.h"

#include <bit>
#include <cassert>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/text_ops.h"

namespace kestramo {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A line end is a carriage return or a line feed, with the other one of the
// pair right behind it when it is there; which byte of a run like CR LF CR
// pairs with which depends on where the run began. The scan does not follow
// that: it takes only line starts that are decided by the two bytes around
// them, a line end byte followed by a byte that cannot pair with it. The
// rest of such a run, and the line after it, are left to the line reader.
// Only the first line end of each vector can close a line longer than the
// limit, so one comparison a vector keeps the length rule.
struct Scan {
  const char* begin;
  std::ptrdiff_t size;
  std::ptrdiff_t maxLine;
  std::ptrdiff_t lastEnd = -1;  // the last line end byte seen
  std::ptrdiff_t taken = 0;     // the last decided line start

  // The line ends and decided line starts of the vector at offset i, as
  // bit masks (bit k for byte i + k). False when the first of the ends
  // closes a line that is too long; the taken part then ends where that
  // line starts.
  bool endLines(std::ptrdiff_t i, std::uint64_t ends, std::uint64_t starts) {
    if (ends != 0) {
      const std::ptrdiff_t first = i + std::countr_zero(ends);
      if (first - lastEnd - 1 > maxLine) {
        taken = lastEnd + 1;
        return false;
      }
      lastEnd = i + 63 - std::countl_zero(ends);
    }
    if (starts != 0) taken = i + 63 - std::countl_zero(starts);
    return true;
  }

  // The vector holds a zero byte or a byte 26 at bit stop: only what lies
  // before it is looked at (a line may start at the byte itself).
  std::size_t stopAt(std::ptrdiff_t i, std::uint64_t ends, std::uint64_t starts, int stop) {
    const std::uint64_t before = (std::uint64_t{1} << stop) - 1;
    endLines(i, ends & before, starts & (before | (std::uint64_t{1} << stop)));
    return static_cast<std::size_t>(taken);
  }

  std::size_t finish(std::ptrdiff_t i) {
    for (; i < size; ++i) {
      const char c = begin[i];
      const bool start = i > 0 && isLineEnd(begin[i - 1]) && (c == begin[i - 1] || !isLineEnd(c));
      if (c == '\0' || c == kEndOfFileMark) return stopAt(i, 0, start ? 1 : 0, 0);
      if (!endLines(i, isLineEnd(c) ? 1 : 0, start ? 1 : 0)) break;
    }
    return static_cast<std::size_t>(taken);
  }
};

// The masks of one vector, and the bytes before it that the next one needs.
struct Carry {
  std::uint64_t returns = 0;  // bit 0: the byte before the vector
  std::uint64_t feeds = 0;
};

// Decided line starts: a line end byte before, and no partner for it here.
inline std::uint64_t lineStarts(std::uint64_t returns, std::uint64_t feeds, Carry carry) {
  const std::uint64_t returnBefore = (returns << 1) | carry.returns;
  const std::uint64_t feedBefore = (feeds << 1) | carry.feeds;
  const std::uint64_t partner = (returns & feedBefore) | (feeds & returnBefore);
  return (returnBefore | feedBefore) & ~partner;
}

#if defined(__x86_64__)
// The same pass 16 bytes at a time (SSE2 is always there), or 64 with AVX2.
std::size_t scanSse2(Scan scan) {
  std::ptrdiff_t i = 0;
  const __m128i vReturn = _mm_set1_epi8('\r');
  const __m128i vFeed = _mm_set1_epi8('\n');
  const __m128i vZero = _mm_setzero_si128();
  const __m128i vMark = _mm_set1_epi8(kEndOfFileMark);
  Carry carry;
  for (; scan.size - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.begin + i));
    const auto returns = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vReturn)));
    const auto feeds = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vFeed)));
    const auto odd = static_cast<std::uint64_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vZero), _mm_cmpeq_epi8(v, vMark))));
    const std::uint64_t starts = lineStarts(returns, feeds, carry) & 0xffff;
    if (odd != 0) return scan.stopAt(i, returns | feeds, starts, std::countr_zero(odd));
    if (!scan.endLines(i, returns | feeds, starts)) return static_cast<std::size_t>(scan.taken);
    carry = {(returns >> 15) & 1, (feeds >> 15) & 1};
  }
  return scan.finish(i);
}

// 64 bytes a round: two vectors give 64-bit masks, so the mask work is
// shared by twice the bytes.
struct Masks {
  std::uint64_t returns;
  std::uint64_t feeds;
  std::uint64_t odd;
};

__attribute__((target("avx2"))) inline std::uint64_t maskOf(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"))) inline Masks masksAvx2(const char* p) {
  const __m256i vReturn = _mm256_set1_epi8('\r');
  const __m256i vFeed = _mm256_set1_epi8('\n');
  const __m256i vZero = _mm256_setzero_si256();
  const __m256i vMark = _mm256_set1_epi8(kEndOfFileMark);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  Masks m;
  m.returns = maskOf(_mm256_cmpeq_epi8(low, vReturn), _mm256_cmpeq_epi8(high, vReturn));
  m.feeds = maskOf(_mm256_cmpeq_epi8(low, vFeed), _mm256_cmpeq_epi8(high, vFeed));
  m.odd = maskOf(_mm256_or_si256(_mm256_cmpeq_epi8(low, vZero), _mm256_cmpeq_epi8(low, vMark)),
                 _mm256_or_si256(_mm256_cmpeq_epi8(high, vZero), _mm256_cmpeq_epi8(high, vMark)));
  return m;
}

__attribute__((target("avx2"))) std::size_t scanAvx2(Scan scan) {
  std::ptrdiff_t i = 0;
  Carry carry;
  for (; scan.size - i >= 64; i += 64) {
    const Masks m = masksAvx2(scan.begin + i);
    const std::uint64_t starts = lineStarts(m.returns, m.feeds, carry);
    if (m.odd != 0) {
      return scan.stopAt(i, m.returns | m.feeds, starts, std::countr_zero(m.odd));
    }
    if (!scan.endLines(i, m.returns | m.feeds, starts)) return static_cast<std::size_t>(scan.taken);
    carry = {m.returns >> 63, m.feeds >> 63};
  }
  return scan.finish(i);
}
#endif

}  // namespace

std::size_t plainLinesLength(const char* begin, const char* end, std::size_t maxLine,
                             ScanInstructions instructions) {
  assert(maxLine >= kMinPlainLineLimit);
  Scan scan{begin, end - begin, static_cast<std::ptrdiff_t>(maxLine)};
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (instructions == ScanInstructions::kBest && avx2) return scanAvx2(scan);
  if (instructions != ScanInstructions::kScalar) return scanSse2(scan);
#else
  (void)instructions;
#endif
  return scan.finish(0);
}

}  // namespace kestramo
