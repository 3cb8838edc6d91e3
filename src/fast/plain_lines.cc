#include "fast/plain_lines.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "text/text_ops.h"

namespace kestramo {

namespace {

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
      const bool start = i > 0 && IsLineEnd(begin[i - 1]) && !CompletesLineEnd(begin[i - 1], c);
      if (c == '\0' || c == kEndOfFileMark) return stopAt(i, 0, start ? 1 : 0, 0);
      if (!endLines(i, IsLineEnd(c) ? 1 : 0, start ? 1 : 0)) break;
    }
    return static_cast<std::size_t>(taken);
  }
};

// The bytes before a round that the next one needs.
struct Carry {
  std::uint64_t returns = 0;  // bit 0: the byte before the round
  std::uint64_t feeds = 0;
};

// Decided line starts: a line end byte before, and no partner for it here.
inline std::uint64_t lineStarts(std::uint64_t returns, std::uint64_t feeds, Carry carry) {
  const std::uint64_t returnBefore = (returns << 1) | carry.returns;
  const std::uint64_t feedBefore = (feeds << 1) | carry.feeds;
  const std::uint64_t partner = (returns & feedBefore) | (feeds & returnBefore);
  return (returnBefore | feedBefore) & ~partner;
}

// One round of 64 bytes: bit k of each mask stands for byte k.
struct Masks {
  std::uint64_t returns;
  std::uint64_t feeds;
  std::uint64_t odd;  // zero bytes and bytes 26
};

// The pass itself, the same for every instruction set: kMasks finds the
// bytes of a round (and copies them to its second argument when kCopy is
// set, where the round is already in registers), the rest is arithmetic on
// the masks.
using RoundMasks = Masks (*)(const char*, char*);

template <RoundMasks kMasks, bool kCopy>
[[gnu::always_inline]] inline std::size_t scanRounds(Scan scan, char* target) {
  std::ptrdiff_t i = 0;
  Carry carry;
  for (; scan.size - i >= 64; i += 64) {
    const Masks m = kMasks(scan.begin + i, kCopy ? target + i : nullptr);
    const std::uint64_t starts = lineStarts(m.returns, m.feeds, carry);
    if (m.odd != 0) return scan.stopAt(i, m.returns | m.feeds, starts, std::countr_zero(m.odd));
    if (!scan.endLines(i, m.returns | m.feeds, starts)) return static_cast<std::size_t>(scan.taken);
    carry = {m.returns >> 63, m.feeds >> 63};
  }
  if constexpr (kCopy)
    std::memcpy(target + i, scan.begin + i, static_cast<std::size_t>(scan.size - i));
  return scan.finish(i);
}

#if defined(__x86_64__)
// SSE2 is always there; AVX2 takes a round in two loads instead of four.
inline std::uint64_t maskOf(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
}

template <bool kCopy>
inline Masks masksSse2(const char* p, char* copy) {
  const __m128i vReturn = _mm_set1_epi8('\r');
  const __m128i vFeed = _mm_set1_epi8('\n');
  const __m128i vZero = _mm_setzero_si128();
  const __m128i vMark = _mm_set1_epi8(kEndOfFileMark);
  __m128i v[4];
  for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  if constexpr (kCopy) {
    for (int k = 0; k < 4; ++k) _mm_stream_si128(reinterpret_cast<__m128i*>(copy + 16 * k), v[k]);
  }
  const auto equal = [&](int k, __m128i x) { return _mm_cmpeq_epi8(v[k], x); };
  const auto odd = [&](int k) { return _mm_or_si128(equal(k, vZero), equal(k, vMark)); };
  return {maskOf(equal(0, vReturn), equal(1, vReturn), equal(2, vReturn), equal(3, vReturn)),
          maskOf(equal(0, vFeed), equal(1, vFeed), equal(2, vFeed), equal(3, vFeed)),
          maskOf(odd(0), odd(1), odd(2), odd(3))};
}

__attribute__((target("avx2"))) inline std::uint64_t maskOf(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

template <bool kCopy>
__attribute__((target("avx2"))) inline Masks masksAvx2(const char* p, char* copy) {
  const __m256i vReturn = _mm256_set1_epi8('\r');
  const __m256i vFeed = _mm256_set1_epi8('\n');
  const __m256i vZero = _mm256_setzero_si256();
  const __m256i vMark = _mm256_set1_epi8(kEndOfFileMark);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  if constexpr (kCopy) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(copy), low);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(copy + 32), high);
  }
  Masks m;
  m.returns = maskOf(_mm256_cmpeq_epi8(low, vReturn), _mm256_cmpeq_epi8(high, vReturn));
  m.feeds = maskOf(_mm256_cmpeq_epi8(low, vFeed), _mm256_cmpeq_epi8(high, vFeed));
  m.odd = maskOf(_mm256_or_si256(_mm256_cmpeq_epi8(low, vZero), _mm256_cmpeq_epi8(low, vMark)),
                 _mm256_or_si256(_mm256_cmpeq_epi8(high, vZero), _mm256_cmpeq_epi8(high, vMark)));
  return m;
}

template <bool kCopy>
std::size_t scanBaseline(Scan scan, char* target) {
  const std::size_t taken = scanRounds<masksSse2<kCopy>, kCopy>(scan, target);
  if constexpr (kCopy) _mm_sfence();  // the streamed bytes are seen before the block is handed on
  return taken;
}

template <bool kCopy>
__attribute__((target("avx2"), flatten)) std::size_t scanAvx2(Scan scan, char* target) {
  const std::size_t taken = scanRounds<masksAvx2<kCopy>, kCopy>(scan, target);
  if constexpr (kCopy) _mm_sfence();
  return taken;
}
#elif defined(__aarch64__)
// NEON has no byte mask instruction: each lane keeps its own bit of a
// weight, and three pairwise additions fold 64 lanes into 64 bits.
inline std::uint64_t maskOf(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
  const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
  const uint8x16_t all = vpaddq_u8(vpaddq_u8(ab, cd), vpaddq_u8(ab, cd));
  return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
}

template <bool kCopy>
inline Masks masksNeon(const char* p, char* copy) {
  const uint8x16_t vReturn = vdupq_n_u8('\r');
  const uint8x16_t vFeed = vdupq_n_u8('\n');
  const uint8x16_t vZero = vdupq_n_u8(0);
  const uint8x16_t vMark = vdupq_n_u8(kEndOfFileMark);
  uint8x16_t v[4];
  for (int k = 0; k < 4; ++k) v[k] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p + 16 * k));
  if constexpr (kCopy) {
    for (int k = 0; k < 4; ++k) vst1q_u8(reinterpret_cast<std::uint8_t*>(copy + 16 * k), v[k]);
  }
  const auto equal = [&](int k, uint8x16_t x) { return vceqq_u8(v[k], x); };
  const auto odd = [&](int k) { return vorrq_u8(equal(k, vZero), equal(k, vMark)); };
  return {maskOf(equal(0, vReturn), equal(1, vReturn), equal(2, vReturn), equal(3, vReturn)),
          maskOf(equal(0, vFeed), equal(1, vFeed), equal(2, vFeed), equal(3, vFeed)),
          maskOf(odd(0), odd(1), odd(2), odd(3))};
}

template <bool kCopy>
std::size_t scanBaseline(Scan scan, char* target) {
  return scanRounds<masksNeon<kCopy>, kCopy>(scan, target);
}
#endif

}  // namespace

namespace {

template <bool kCopy>
std::size_t scanWith(ScanInstructions instructions, Scan scan, char* target) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (instructions == ScanInstructions::kBest && avx2) return scanAvx2<kCopy>(scan, target);
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  if (instructions != ScanInstructions::kScalar) return scanBaseline<kCopy>(scan, target);
#else
  (void)instructions;
#endif
  if constexpr (kCopy) std::memcpy(target, scan.begin, static_cast<std::size_t>(scan.size));
  return scan.finish(0);
}

}  // namespace

std::size_t plainLinesLength(const char* begin, const char* end, std::size_t maxLine,
                             ScanInstructions instructions) {
  assert(maxLine >= kMinPlainLineLimit);
  return scanWith<false>(instructions,
                         Scan{begin, end - begin, static_cast<std::ptrdiff_t>(maxLine)}, nullptr);
}

std::size_t copyPlainLines(const char* begin, const char* end, std::size_t maxLine, char* target,
                           ScanInstructions instructions) {
  assert(maxLine >= kMinPlainLineLimit);
  assert(reinterpret_cast<std::uintptr_t>(target) % kCopyAlignment == 0);
  return scanWith<true>(instructions,
                        Scan{begin, end - begin, static_cast<std::ptrdiff_t>(maxLine)}, target);
}

}  // namespace kestramo
