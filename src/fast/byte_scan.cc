#include "fast/byte_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/text_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KESTRAMO_BYTE_VECTORS 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define KESTRAMO_BYTE_VECTORS 1
#endif

namespace kestramo {

namespace {

#if defined(KESTRAMO_BYTE_VECTORS)
// 16 bytes at a time, on SSE2 or NEON alike. A comparison gives a vector of
// 0xff or 0 lanes; lanes() turns it into kLaneBits bits a byte, lowest byte
// first, so that countr_zero / kLaneBits is the index of the first match.
constexpr std::ptrdiff_t kLanes = 16;

#if defined(__SSE2__)
using Vector = __m128i;
constexpr int kLaneBits = 1;
inline Vector load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(char* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Vector splat(char c) { return _mm_set1_epi8(c); }
inline Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
inline Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
inline Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
inline Vector minus(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
inline std::uint64_t lanes(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
// One bit a byte, lowest byte first, for each of two comparisons.
inline std::pair<std::uint64_t, std::uint64_t> bitsOfTwo(Vector first, Vector second) {
  return {lanes(first), lanes(second)};
}
// Bytes are signed in SSE2's comparisons, so a..z is tested as two signed
// bounds; bytes from 128 on are negative and stay outside.
inline Vector lowerLetters(Vector v) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, splat('a' - 1)), _mm_cmplt_epi8(v, splat('z' + 1)));
}
#else
using Vector = uint8x16_t;
constexpr int kLaneBits = 4;
inline Vector load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
inline void store(char* p, Vector v) { vst1q_u8(reinterpret_cast<std::uint8_t*>(p), v); }
inline Vector splat(char c) { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
inline Vector equal(Vector a, Vector b) { return vceqq_u8(a, b); }
inline Vector either(Vector a, Vector b) { return vorrq_u8(a, b); }
inline Vector both(Vector a, Vector b) { return vandq_u8(a, b); }
inline Vector minus(Vector a, Vector b) { return vsubq_u8(a, b); }
// Narrowing each pair of lanes by four bits keeps four bits of each byte.
inline std::uint64_t lanes(Vector v) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(v), 4)), 0);
}
inline Vector lowerLetters(Vector v) {
  return vandq_u8(vcgeq_u8(v, splat('a')), vcleq_u8(v, splat('z')));
}
// There is no byte mask instruction: each lane keeps its own bit of a
// weight, and pairwise additions fold the lanes into one bit a byte.
inline Vector weighted(Vector v) {
  const Vector weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  return both(v, weights);
}
// Both comparisons folded together: after three additions the first four
// bytes hold the first's 16 bits, then the second's.
inline std::pair<std::uint64_t, std::uint64_t> bitsOfTwo(Vector first, Vector second) {
  const Vector pairs = vpaddq_u8(weighted(first), weighted(second));
  const Vector quads = vpaddq_u8(pairs, pairs);
  const std::uint32_t bits = vgetq_lane_u32(vreinterpretq_u32_u8(vpaddq_u8(quads, quads)), 0);
  return {bits & 0xffff, bits >> 16};
}
#endif

inline std::ptrdiff_t firstLane(std::uint64_t mask) { return std::countr_zero(mask) / kLaneBits; }

inline std::uint64_t withoutFirstLane(std::uint64_t mask) {
  constexpr std::uint64_t kLane = (std::uint64_t{1} << kLaneBits) - 1;
  return mask & ~(kLane << (std::countr_zero(mask) & ~(kLaneBits - 1)));
}

constexpr std::uint64_t kAllLanes = kLaneBits == 1 ? 0xffff : ~std::uint64_t{0};
#endif

}  // namespace

namespace {

// The bytes between a candidate's first and last, compared in place: for a
// pattern as short as "door" a call to memcmp costs more than the bytes.
inline bool middleMatches(const char* candidate, std::string_view pattern) {
  for (std::size_t i = 1; i + 1 < pattern.size(); ++i) {
    if (candidate[i] != pattern[i]) return false;
  }
  return true;
}

}  // namespace

template <bool kVectors>
const char* findEitherWith(const char* begin, const char* end, char a, char b) {
  const char* p = begin;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    const Vector va = splat(a);
    const Vector vb = splat(b);
    for (; end - p >= kLanes; p += kLanes) {
      const Vector v = load(p);
      const std::uint64_t mask = lanes(either(equal(v, va), equal(v, vb)));
      if (mask != 0) return p + firstLane(mask);
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p == a || *p == b) return p;
  }
  return end;
}

template <bool kVectors>
std::uint64_t maskOfEither64With(const char* p, char a, char b) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  if constexpr (kVectors) {
    const Vector va = splat(a);
    const Vector vb = splat(b);
    for (int k = 0; k < 4; ++k) {
      const Vector v = load(p + 16 * k);
      mask |= lanes(either(equal(v, va), equal(v, vb))) << (16 * k);
    }
    return mask;
  }
#elif defined(__aarch64__)
  if constexpr (kVectors) {
    // Three rounds of pairwise additions fold 64 weighted lanes into 64 bits.
    const Vector va = splat(a);
    const Vector vb = splat(b);
    uint8x16_t chunks[4];
    for (int k = 0; k < 4; ++k) {
      const Vector v = load(p + 16 * k);
      chunks[k] = weighted(either(equal(v, va), equal(v, vb)));
    }
    const uint8x16_t low = vpaddq_u8(chunks[0], chunks[1]);
    const uint8x16_t high = vpaddq_u8(chunks[2], chunks[3]);
    const uint8x16_t all = vpaddq_u8(vpaddq_u8(low, high), vpaddq_u8(low, high));
    return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
  }
#endif
  for (int k = 0; k < 64; ++k) {
    mask |= static_cast<std::uint64_t>(p[k] == a || p[k] == b) << k;
  }
  return mask;
}

namespace {

// ORs the 16 bits of a chunk that starts at byte at into the mask.
inline void addChunk(ByteMask128& mask, std::uint64_t bits, std::size_t at) {
  if (at < 64) {
    mask.words[0] |= bits << at;
    if (at > 48) mask.words[1] |= bits >> (64 - at);
  } else {
    mask.words[1] |= bits << (at - 64);
  }
}

}  // namespace

template <bool kVectors>
void masksOfTwo128With(const char* p, std::size_t n, char a, char b, ByteMask128& ofA,
                       ByteMask128& ofB) {
  ofA = ByteMask128();
  ofB = ByteMask128();
  std::size_t k = 0;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    // Whole chunks of 16, then one more that ends at the last byte and
    // overlaps the one before it: every load lies inside the n bytes.
    if (n >= 16) {
      const Vector va = splat(a);
      const Vector vb = splat(b);
      const auto chunk = [&](std::size_t at) {
        const Vector v = load(p + at);
        const auto [bitsOfA, bitsOfB] = bitsOfTwo(equal(v, va), equal(v, vb));
        addChunk(ofA, bitsOfA, at);
        addChunk(ofB, bitsOfB, at);
      };
      for (; k + 16 <= n; k += 16) chunk(k);
      if (k < n) chunk(n - 16);
      return;
    }
  }
#endif
  for (; k < n; ++k) {
    addChunk(ofA, static_cast<std::uint64_t>(p[k] == a), k);
    addChunk(ofB, static_cast<std::uint64_t>(p[k] == b), k);
  }
}

template <bool kVectors>
const char* findAnyOfWith(const char* begin, const char* end, char a, char b, char c, char d) {
  const char* p = begin;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    const Vector va = splat(a);
    const Vector vb = splat(b);
    const Vector vc = splat(c);
    const Vector vd = splat(d);
    for (; end - p >= kLanes; p += kLanes) {
      const Vector v = load(p);
      const std::uint64_t mask =
          lanes(either(either(equal(v, va), equal(v, vb)), either(equal(v, vc), equal(v, vd))));
      if (mask != 0) return p + firstLane(mask);
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p == a || *p == b || *p == c || *p == d) return p;
  }
  return end;
}

const char* findByte(const char* begin, const char* end, char a) {
  const void* found = std::memchr(begin, a, static_cast<std::size_t>(end - begin));
  return found == nullptr ? end : static_cast<const char*>(found);
}

template <bool kVectors>
const char* skipByteWith(const char* begin, const char* end, char a) {
  const char* p = begin;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    const Vector va = splat(a);
    for (; end - p >= kLanes; p += kLanes) {
      const std::uint64_t mask = lanes(equal(load(p), va)) ^ kAllLanes;
      if (mask != 0) return p + firstLane(mask);
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p != a) return p;
  }
  return end;
}

template <bool kVectors>
const char* findPatternWith(const char* begin, const char* end, std::string_view pattern) {
  const auto m = static_cast<std::ptrdiff_t>(pattern.size());
  if (m == 1) return findByte(begin, end, pattern[0]);
  if (end - begin < m) return end;
  const char first = pattern[0];
  const char last = pattern[static_cast<std::size_t>(m - 1)];
  const char* p = begin;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    // Candidates must match both the first and the last byte; only those are
    // compared in full.
    const Vector vFirst = splat(first);
    const Vector vLast = splat(last);
    for (; end - p >= kLanes + m - 1; p += kLanes) {
      std::uint64_t mask = lanes(both(equal(load(p), vFirst), equal(load(p + m - 1), vLast)));
      for (; mask != 0; mask = withoutFirstLane(mask)) {
        const char* candidate = p + firstLane(mask);
        if (middleMatches(candidate, pattern)) return candidate;
      }
    }
  }
#endif
  for (; end - p >= m; ++p) {
    if (*p == first && p[m - 1] == last && middleMatches(p, pattern)) return p;
  }
  return end;
}

template <bool kVectors>
void upperCaseIntoWith(const char* source, std::size_t n, char* target) {
  std::size_t i = 0;
#if defined(KESTRAMO_BYTE_VECTORS)
  if constexpr (kVectors) {
    const Vector caseBit = splat(0x20);
    for (; n - i >= static_cast<std::size_t>(kLanes); i += kLanes) {
      const Vector v = load(source + i);
      store(target + i, minus(v, both(lowerLetters(v), caseBit)));
    }
  }
#endif
  for (; i < n; ++i) target[i] = UpperLetter(source[i]);
}

const char* findEither(const char* begin, const char* end, char a, char b) {
  return findEitherWith<true>(begin, end, a, b);
}
const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d) {
  return findAnyOfWith<true>(begin, end, a, b, c, d);
}
std::uint64_t maskOfEither64(const char* p, char a, char b) {
  return maskOfEither64With<true>(p, a, b);
}
void masksOfTwo128(const char* p, std::size_t n, char a, char b, ByteMask128& ofA,
                   ByteMask128& ofB) {
  masksOfTwo128With<true>(p, n, a, b, ofA, ofB);
}
const char* skipByte(const char* begin, const char* end, char a) {
  return skipByteWith<true>(begin, end, a);
}
const char* findPattern(const char* begin, const char* end, std::string_view pattern) {
  return findPatternWith<true>(begin, end, pattern);
}
void upperCaseInto(const char* source, std::size_t n, char* target) {
  upperCaseIntoWith<true>(source, n, target);
}

namespace scalar {

const char* findEither(const char* begin, const char* end, char a, char b) {
  return findEitherWith<false>(begin, end, a, b);
}
const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d) {
  return findAnyOfWith<false>(begin, end, a, b, c, d);
}
std::uint64_t maskOfEither64(const char* p, char a, char b) {
  return maskOfEither64With<false>(p, a, b);
}
void masksOfTwo128(const char* p, std::size_t n, char a, char b, ByteMask128& ofA,
                   ByteMask128& ofB) {
  masksOfTwo128With<false>(p, n, a, b, ofA, ofB);
}
const char* skipByte(const char* begin, const char* end, char a) {
  return skipByteWith<false>(begin, end, a);
}
const char* findPattern(const char* begin, const char* end, std::string_view pattern) {
  return findPatternWith<false>(begin, end, pattern);
}
void upperCaseInto(const char* source, std::size_t n, char* target) {
  upperCaseIntoWith<false>(source, n, target);
}

}  // namespace scalar

}  // namespace kestramo
