/*
 * Runs the byte scans on generated text and compares each answer with a plain reference, either a
 * std::string_view search or a byte loop. The scans go through a table of function pointers, so
 * one test body serves both forms and a scoped trace names the one that failed. One test draws
 * random texts, offsets and patterns; the other steps through the lengths and offsets of the
 * two-byte masks in order. The seeds are fixed, so a failure repeats on the next run.
 */
#include "fast/byte_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace kestramo {
namespace {

// The scans as the program calls them, and their plain forms, which a
// processor without vector instructions would run.
using FindEitherScan = decltype(&findEither);
using FindAnyOfScan = decltype(&findAnyOf);
using MaskOfEither64Scan = decltype(&maskOfEither64);
using MasksOfTwo128Scan = decltype(&masksOfTwo128);
using SkipByteScan = decltype(&skipByte);
using FindPatternScan = decltype(&findPattern);
using UpperCaseIntoScan = decltype(&upperCaseInto);
// One form of the scans. findByte has no field, as it has a single form built on memchr.
struct Scans {
  const char* name;
  FindEitherScan findEither;
  FindAnyOfScan findAnyOf;
  MaskOfEither64Scan maskOfEither64;
  MasksOfTwo128Scan masksOfTwo128;
  SkipByteScan skipByte;
  FindPatternScan findPattern;
  UpperCaseIntoScan upperCaseInto;
};
// The rows are filled by position, but no two scans share a pointer type, so one put in the wrong
// place does not compile.
const Scans kEveryForm[] = {
    {"vector", findEither, findAnyOf, maskOfEither64, masksOfTwo128, skipByte, findPattern,
     upperCaseInto},
    {"scalar", scalar::findEither, scalar::findAnyOf, scalar::maskOfEither64, scalar::masksOfTwo128,
     scalar::skipByte, scalar::findPattern, scalar::upperCaseInto},
};

// Every offset and length around the vector widths, each answer held to
// the standard library's.
TEST(ByteScan, AgreesWithTheStandardLibrary) {
  // The length 18 is given because the literal holds a NUL, where a plain C string would end. 0x80
  // and 0xff are negative as signed bytes, which the SSE2 letter test must leave alone.
  const std::string alphabet = std::string("door.DOORxyz\r\n\0\x1a\x80\xff", 18);
  for (const Scans& scans : kEveryForm) {
    SCOPED_TRACE(scans.name);
    // Seeded anew for each form, and no draw depends on a scan's answer, so both forms get the
    // same texts.
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
      std::string text(static_cast<std::size_t>(random() % 150), 'a');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
      const char* begin = text.data() + from;
      const char* end = text.data() + text.size();
      const std::string_view rest(begin, static_cast<std::size_t>(end - begin));
      SCOPED_TRACE(testing::PrintToString(std::string(rest)));

      // The substring comes from the whole text, so it may be missing from the rest; near the
      // text's end it can be shorter than drawn, or empty.
      const std::string pattern =
          round % 3 == 0 ? "door" : text.substr(random() % (text.size() + 1), 1 + random() % 5);
      // findPattern reads the pattern's last byte, so it must not be given an empty one.
      if (!pattern.empty()) {
        const std::size_t found = rest.find(pattern);
        EXPECT_EQ(
            scans.findPattern(begin, end, pattern) - begin,
            static_cast<std::ptrdiff_t>(found == std::string_view::npos ? rest.size() : found))
            << testing::PrintToString(pattern);
      }
      const auto foundAt = [&](std::size_t at) {
        return static_cast<std::ptrdiff_t>(at == std::string_view::npos ? rest.size() : at);
      };
      EXPECT_EQ(scans.findAnyOf(begin, end, '\r', '\n', '\0', '\x1a') - begin,
                foundAt(rest.find_first_of(std::string_view("\r\n\0\x1a", 4))));
      EXPECT_EQ(scans.findEither(begin, end, '\r', '\n') - begin,
                foundAt(rest.find_first_of("\r\n")));
      EXPECT_EQ(scans.skipByte(begin, end, rest.empty() ? 'a' : rest[0]) - begin,
                foundAt(rest.find_first_not_of(rest.empty() ? 'a' : rest[0])));
      EXPECT_EQ(scans.skipByte(begin, end, '\0') - begin,
                foundAt(rest.find_first_not_of(std::string_view("\0", 1))));
      // The mask scan takes no length and reads 64 bytes.
      if (rest.size() >= 64) {
        std::uint64_t expected = 0;
        for (int k = 0; k < 64; ++k) {
          if (rest[static_cast<std::size_t>(k)] == '\r' ||
              rest[static_cast<std::size_t>(k)] == '.') {
            expected |= std::uint64_t{1} << k;
          }
        }
        EXPECT_EQ(scans.maskOfEither64(begin, '\r', '.'), expected);
      }
      // A ByteMask128 has room for 128 positions, while the texts reach 149 bytes.
      if (rest.size() <= 128) {
        ByteMask128 points;
        ByteMask128 ends;
        scans.masksOfTwo128(begin, rest.size(), '.', '\r', points, ends);
        const std::size_t from = rest.empty() ? 0 : random() % rest.size();
        // Points come first, then returns marked r: for ".\r." from 0 both strings are "0 2 r1 ".
        std::string seen;
        points.forEachFrom(from, [&](std::size_t k) {
          seen += std::to_string(k) + " ";
          return true;
        });
        ends.forEachFrom(from, [&](std::size_t k) {
          seen += "r" + std::to_string(k) + " ";
          return true;
        });
        std::string expected;
        for (std::size_t k = from; k < rest.size(); ++k) {
          if (rest[k] == '.') expected += std::to_string(k) + " ";
        }
        for (std::size_t k = from; k < rest.size(); ++k) {
          if (rest[k] == '\r') expected += "r" + std::to_string(k) + " ";
        }
        EXPECT_EQ(seen, expected) << "from " << from;
      }
      const std::size_t point = rest.find('.');
      EXPECT_EQ(findByte(begin, end, '.') - begin,
                static_cast<std::ptrdiff_t>(point == std::string_view::npos ? rest.size() : point));

      // A "?" is not in the alphabet, so a byte left unwritten shows up.
      std::string upper(rest.size(), '?');
      scans.upperCaseInto(begin, rest.size(), upper.data());
      std::string expected(rest);
      for (char& c : expected) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      EXPECT_EQ(upper, expected);
    }
  }
}

// Every length up to 128 at each of 16 offsets, the bytes at the very end of
// their allocation so that AddressSanitizer sees a read past them; points and
// returns stand before them too, where a load that started early would find
// them. The masks must be the plain rule's to the bit, past the end included.
TEST(ByteScan, MasksOfTwoAtEveryLengthAndOffset) {
  for (const Scans& scans : kEveryForm) {
    SCOPED_TRACE(scans.name);
    std::mt19937 random(5);
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::size_t n = 0; n <= 128; ++n) {
        SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(n));
        const auto block = std::make_unique<char[]>(offset + n);
        // 0xAE is "." with the top bit set, so a comparison that dropped that bit would report
        // false points.
        for (std::size_t k = 0; k < offset + n; ++k) block[k] = ".\rx\xae"[random() % 4];
        const char* p = block.get() + offset;
        const auto plainMask = [&](char c) {
          ByteMask128 mask;
          for (std::size_t k = 0; k < n; ++k) {
            if (p[k] == c) mask.words[k / 64] |= std::uint64_t{1} << (k % 64);
          }
          return mask;
        };
        ByteMask128 points;
        ByteMask128 ends;
        // At n = 72 the vector form loads at 0, 16, 32 and 48, then at 56: the last chunk repeats
        // bytes 56 to 63, which ORing leaves unchanged, and its upper eight bits go into the
        // second word.
        scans.masksOfTwo128(p, n, '.', '\r', points, ends);
        const ByteMask128 expectedPoints = plainMask('.');
        const ByteMask128 expectedEnds = plainMask('\r');
        EXPECT_EQ(points.words[0], expectedPoints.words[0]);
        EXPECT_EQ(points.words[1], expectedPoints.words[1]);
        EXPECT_EQ(ends.words[0], expectedEnds.words[0]);
        EXPECT_EQ(ends.words[1], expectedEnds.words[1]);
      }
    }
  }
}

}  // namespace
}  // namespace kestramo
