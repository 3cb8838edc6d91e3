#include "io/plain_lines.h"

#include <bit>
#include <cassert>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestramo {

namespace {

constexpr char kEndOfFileMark = 26;

// Every carriage return of the run ends a line, so the scan only keeps the
// last one; the line after it starts behind it and its line feed. A
// carriage return right after a line feed belongs to the line unless that
// line feed was the one that ended the previous line (a carriage return
// just before it), so two bytes back decide. Only a line longer than the
// gap between two returns allows needs its exact start.
struct Scan {
  const char* begin;
  std::ptrdiff_t last;  // a carriage return here or later cannot end a taken line
  std::ptrdiff_t maxLine;
  std::ptrdiff_t lastReturn = -1;

  std::ptrdiff_t lineStart() const {
    if (lastReturn < 0) return 0;
    return lastReturn + 1 + (begin[lastReturn + 1] == '\n' ? 1 : 0);
  }

  // The returns of one vector at offset i, up to any odd byte in it. False
  // when the first of them ends a line that is too long.
  bool endLines(std::ptrdiff_t i, std::uint32_t returns) {
    const std::ptrdiff_t first = i + std::countr_zero(returns);
    if (first - lastReturn > maxLine + 1 && first - lineStart() > maxLine) return false;
    lastReturn = i + 31 - std::countl_zero(returns);
    return true;
  }

  bool endLines64(std::ptrdiff_t i, std::uint64_t returns) {
    const std::ptrdiff_t first = i + std::countr_zero(returns);
    if (first - lastReturn > maxLine + 1 && first - lineStart() > maxLine) return false;
    lastReturn = i + 63 - std::countl_zero(returns);
    return true;
  }

  std::size_t finish(std::ptrdiff_t i) {
    for (; i < last; ++i) {
      const char c = begin[i];
      if (c == '\0' || c == kEndOfFileMark) break;
      if (c != '\r') continue;
      const bool ownFeed = i >= 1 && begin[i - 1] == '\n' && !(i >= 2 && begin[i - 2] == '\r');
      if (ownFeed || !endLines(i, 1)) break;
    }
    return static_cast<std::size_t>(lineStart());
  }

  // The vector at offset i holds an odd byte (stop is not 0).
  std::size_t stopAt(std::ptrdiff_t i, std::uint32_t returns, std::uint32_t stop) {
    const std::uint32_t ends = returns & ((1u << std::countr_zero(stop)) - 1);
    if (ends != 0) endLines(i, ends);
    return static_cast<std::size_t>(lineStart());
  }
};

#if defined(__x86_64__)
// The same pass 16 bytes at a time (SSE2 is always there), or 64 with AVX2.
std::size_t scanSse2(Scan scan) {
  std::ptrdiff_t i = 0;
  const __m128i vReturn = _mm_set1_epi8('\r');
  const __m128i vFeed = _mm_set1_epi8('\n');
  const __m128i vZero = _mm_setzero_si128();
  const __m128i vMark = _mm_set1_epi8(kEndOfFileMark);
  std::uint32_t feedCarry = 0;    // bit 0: the byte before the vector is a line feed
  std::uint32_t returnCarry = 0;  // bits 0, 1: the two bytes before are returns
  for (; scan.last - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.begin + i));
    const auto returns = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vReturn)));
    const auto feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vFeed)));
    const auto odd = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vZero), _mm_cmpeq_epi8(v, vMark))));
    const std::uint32_t stop =
        odd | (returns & ((feeds << 1) | feedCarry) & ~((returns << 2) | returnCarry));
    if (stop != 0) return scan.stopAt(i, returns, stop);
    if (returns != 0 && !scan.endLines(i, returns))
      return static_cast<std::size_t>(scan.lineStart());
    feedCarry = (feeds >> 15) & 1;
    returnCarry = (returns >> 14) & 3;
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
  std::uint64_t feedCarry = 0;    // bit 0: the byte before the round is a line feed
  std::uint64_t returnCarry = 0;  // bits 0, 1: the two bytes before are returns
  for (; scan.last - i >= 64; i += 64) {
    const Masks m = masksAvx2(scan.begin + i);
    const std::uint64_t stop =
        m.odd | (m.returns & ((m.feeds << 1) | feedCarry) & ~((m.returns << 2) | returnCarry));
    if (stop != 0) {
      const std::uint64_t ends = m.returns & ((std::uint64_t{1} << std::countr_zero(stop)) - 1);
      if (ends != 0) scan.endLines64(i, ends);
      return static_cast<std::size_t>(scan.lineStart());
    }
    // Branch-free while no gap between returns comes near the line limit.
    const std::ptrdiff_t first = i + std::countr_zero(m.returns);
    if (m.returns != 0 && first - scan.lastReturn > scan.maxLine + 1 &&
        first - scan.lineStart() > scan.maxLine) {
      return static_cast<std::size_t>(scan.lineStart());
    }
    const std::ptrdiff_t lastInRound = i + 63 - std::countl_zero(m.returns);
    scan.lastReturn = m.returns != 0 ? lastInRound : scan.lastReturn;
    feedCarry = m.feeds >> 63;
    returnCarry = m.returns >> 62;
  }
  return scan.finish(i);
}
#endif

}  // namespace

std::size_t plainLinesLength(const char* begin, const char* end, std::size_t maxLine,
                             ScanInstructions instructions) {
  assert(maxLine >= kMinPlainLineLimit);
  if (end - begin < 2) return 0;
  Scan scan{begin, end - begin - 1, static_cast<std::ptrdiff_t>(maxLine)};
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
