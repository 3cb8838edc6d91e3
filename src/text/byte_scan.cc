/*
 * Searches byte ranges and upper-cases text, in most functions sixteen bytes at a time where SSE2
 * is there. A vector loop runs only while a full block is left, so it does not read past the end;
 * the plain loop after it does the tail, or the whole range on other hosts. A search that finds
 * nothing returns end, not null.
 */
#include "text/byte_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/text_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestramo {

namespace {

#if defined(__SSE2__)
constexpr std::ptrdiff_t kLanes = 16;

// The unaligned load, since a search may start at any address.
__m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bit i of the result is the top bit of byte i, so after a comparison it tells whether byte i
// matched.
unsigned maskOf(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
#endif

}  // namespace

const char* findEither(const char* begin, const char* end, char a, char b) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; end - p >= kLanes; p += kLanes) {
    const __m128i v = load(p);
    const unsigned mask = maskOf(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    // The lowest set bit is the earliest match: a mask of binary 101000 gives p + 3.
    if (mask != 0) return p + std::countr_zero(mask);
  }
#endif
  for (; p < end; ++p) {
    if (*p == a || *p == b) return p;
  }
  return end;
}

const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i vd = _mm_set1_epi8(d);
  for (; end - p >= kLanes; p += kLanes) {
    const __m128i v = load(p);
    const unsigned mask =
        maskOf(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                            _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd))));
    if (mask != 0) return p + std::countr_zero(mask);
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

const char* skipByte(const char* begin, const char* end, char a) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  for (; end - p >= kLanes; p += kLanes) {
    // Flipping just the sixteen used bits marks the bytes that differ from a. A plain ~ would also
    // set the upper bits, and a block full of a would then look like a find at p + 16.
    const unsigned mask = maskOf(_mm_cmpeq_epi8(load(p), va)) ^ 0xffffu;
    if (mask != 0) return p + std::countr_zero(mask);
  }
#endif
  for (; p < end; ++p) {
    if (*p != a) return p;
  }
  return end;
}

// The pattern must hold at least one byte, as its first and last are read.
const char* findPattern(const char* begin, const char* end, std::string_view pattern) {
  const auto m = static_cast<std::ptrdiff_t>(pattern.size());
  // A single byte goes to findByte because the comparisons below use a length of m - 2, which must
  // not be negative.
  if (m == 1) return findByte(begin, end, pattern[0]);
  if (end - begin < m) return end;
  const char first = pattern[0];
  const char last = pattern[static_cast<std::size_t>(m - 1)];
  const char* p = begin;
#if defined(__SSE2__)
  // Candidates must match both the first and the last byte; only those are
  // compared in full.
  const __m128i vFirst = _mm_set1_epi8(first);
  const __m128i vLast = _mm_set1_epi8(last);
  // The second load starts m - 1 bytes further on, so a block needs 16 + m - 1 bytes: 18 for a
  // pattern of three.
  for (; end - p >= kLanes + m - 1; p += kLanes) {
    unsigned mask = maskOf(
        _mm_and_si128(_mm_cmpeq_epi8(load(p), vFirst), _mm_cmpeq_epi8(load(p + m - 1), vLast)));
    while (mask != 0) {
      const char* candidate = p + std::countr_zero(mask);
      // Both ends have matched, so only the m - 2 bytes between them are compared; with m = 2 that
      // is none, and memcmp gives 0.
      if (std::memcmp(candidate + 1, pattern.data() + 1, static_cast<std::size_t>(m - 2)) == 0) {
        return candidate;
      }
      // Drops the lowest set bit (binary 1010 becomes 1000), so candidates are tried from left to
      // right and the first full match is the earliest.
      mask &= mask - 1;
    }
  }
#endif
  for (; end - p >= m; ++p) {
    if (*p == first && p[m - 1] == last &&
        std::memcmp(p + 1, pattern.data() + 1, static_cast<std::size_t>(m - 2)) == 0) {
      return p;
    }
  }
  return end;
}

// target needs room for n bytes and gets no ending zero. It may be source itself, since each block
// is loaded before it is stored.
void upperCaseInto(const char* source, std::size_t n, char* target) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Bytes are signed in the comparisons, so 'a'..'z' is tested as two
  // signed bounds; bytes from 128 on are negative and stay as they are.
  const __m128i below = _mm_set1_epi8('a' - 1);
  const __m128i above = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; n - i >= static_cast<std::size_t>(kLanes); i += kLanes) {
    const __m128i v = load(source + i);
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                     _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
  }
#endif
  for (; i < n; ++i) target[i] = UpperLetter(source[i]);
}

}  // namespace kestramo
