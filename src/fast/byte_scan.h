// Byte scans for the hot path: the first of a few bytes, the first
// occurrence of a short pattern, ASCII upper-casing into a buffer. Each reads
// only inside [begin, end) and gives end when nothing is found. They use the
// processor's vector instructions where there are any; the results do not
// depend on it.
#ifndef KESTRAMO_FAST_BYTE_SCAN_H_
#define KESTRAMO_FAST_BYTE_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestramo {

// The first byte equal to a or b.
const char* findEither(const char* begin, const char* end, char a, char b);

// The first byte equal to a, b, c or d.
const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d);

// The first byte equal to a.
const char* findByte(const char* begin, const char* end, char a);

// The 64 bytes at p (all readable) as a mask: bit k set when p[k] is a or b.
std::uint64_t maskOfEither64(const char* p, char a, char b);

// Where two bytes stand among at most 128: bit k of the mask is byte k.
struct ByteMask128 {
  std::uint64_t words[2] = {0, 0};
  // Calls visit(k) for each k >= from whose bit is set, lowest first; stops
  // when visit returns false.
  template <typename Visit>
  void forEachFrom(std::size_t from, Visit&& visit) const;
};

// The masks of the bytes equal to a and to b among the n (at most 128)
// bytes at p. Reads only those n bytes.
void masksOfTwo128(const char* p, std::size_t n, char a, char b, ByteMask128& ofA,
                   ByteMask128& ofB);

// The first byte other than a.
const char* skipByte(const char* begin, const char* end, char a);

// The first position at which pattern (not empty) starts and lies whole
// inside the range.
const char* findPattern(const char* begin, const char* end, std::string_view pattern);

// Writes the n bytes at source to target with a..z upper-cased (nothing
// else changes). The ranges must not overlap.
void upperCaseInto(const char* source, std::size_t n, char* target);

// The same scans in plain C++ alone, as a processor without vector
// instructions runs them, so that the tests hold both forms to one rule on
// every machine.
namespace scalar {
const char* findEither(const char* begin, const char* end, char a, char b);
const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d);
std::uint64_t maskOfEither64(const char* p, char a, char b);
void masksOfTwo128(const char* p, std::size_t n, char a, char b, ByteMask128& ofA,
                   ByteMask128& ofB);
const char* skipByte(const char* begin, const char* end, char a);
const char* findPattern(const char* begin, const char* end, std::string_view pattern);
void upperCaseInto(const char* source, std::size_t n, char* target);
}  // namespace scalar

template <typename Visit>
void ByteMask128::forEachFrom(std::size_t from, Visit&& visit) const {
  for (std::size_t word = from / 64; word < 2; ++word) {
    std::uint64_t bits = words[word];
    if (word == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    for (; bits != 0; bits &= bits - 1) {
      if (!visit(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)))) return;
    }
  }
}

}  // namespace kestramo

#endif  // KESTRAMO_FAST_BYTE_SCAN_H_
