#include "fast/plain_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>

#include "text/text_ops.h"

namespace kestramo {
namespace {

// The rule taken line by line, as the line reader meets it.
std::size_t modelLength(const std::string& bytes, std::size_t maxLine) {
  const std::size_t n = bytes.size();
  std::size_t taken = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\0' || c == kEndOfFileMark) break;
    if (!IsLineEnd(c)) continue;
    if (i - start > maxLine) break;
    start = i + 1;
    if (start < n && CompletesLineEnd(c, bytes[start])) ++start;
    i = start - 1;
    // Taken only where the byte there shows that the line end is over.
    if (start < n && !CompletesLineEnd(bytes[start - 1], bytes[start])) taken = start;
  }
  return taken;
}

// Every variant of the pass, and its copying form, must give expected.
void expectEveryPass(const std::string& bytes, std::size_t maxLine, std::size_t expected) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  for (const ScanInstructions instructions :
       {ScanInstructions::kBest, ScanInstructions::kBaseline, ScanInstructions::kScalar}) {
    ASSERT_EQ(plainLinesLength(begin, end, maxLine, instructions), expected)
        << static_cast<int>(instructions);
    // The copying pass finds the same run, copies it, and writes nothing
    // past the room it was given.
    alignas(kCopyAlignment) std::array<char, 512> target;
    target.fill('#');
    ASSERT_EQ(copyPlainLines(begin, end, maxLine, target.data(), instructions), expected)
        << static_cast<int>(instructions);
    ASSERT_EQ(std::string(target.data(), expected), bytes.substr(0, expected));
    ASSERT_TRUE(std::all_of(target.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
                            target.end(), [](char c) { return c == '#'; }));
  }
}

TEST(PlainLines, AgreesWithTheLineByLineRule) {
  const char kBytes[] = {'a', 'a', 'a', 'a', 'a', ' ', '\r', '\n', '\r', '\n', '\n', '\0', '\x1a'};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const int rareBytes = round % 3 == 0 ? 13 : 11;  // often no zero byte or byte 26
    std::uniform_int_distribution<int> byte(0, rareBytes - 1);
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 400)(random), 'a');
    const int lineLength = 1 + round % 150;  // short and long lines
    for (char& c : bytes)
      c = random() % static_cast<unsigned>(lineLength) == 0 ? kBytes[byte(random)] : 'a';
    const std::size_t maxLine = round % 5 == 0 ? 32766 : kMinPlainLineLimit + round % 120;
    SCOPED_TRACE(testing::PrintToString(bytes) + " max " + std::to_string(maxLine));
    expectEveryPass(bytes, maxLine, modelLength(bytes, maxLine));
  }
}

// The pass looks at 64 bytes a round and carries the last byte's kind into
// the next; random buffers seldom put a pair on a round's edge with nothing
// decided after it, so these rows do, at the first two edges and on either
// side of them. The tail of alternating pairs decides nothing, so a wrong
// carry shows in the length.
TEST(PlainLines, LineEndsAcrossRounds) {
  const auto as = [](std::size_t n) { return std::string(n, 'a'); };
  const auto pairs = [](std::string_view pair, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += pair;
    return text;
  };
  const struct {
    std::string bytes;
    std::size_t maxLine;
    std::size_t length;
  } cases[] = {
      {"ab\r" + as(60) + "\r" + pairs("\n\r", 32), 32766, 3},  // CR at 63 pairs with LF at 64
      {"ab\r" + as(60) + "\n" + pairs("\r\n", 32), 32766, 3},
      {"ab\r" + as(124) + "\r" + pairs("\n\r", 32), 32766, 3},  // at 127 and 128
      {"ab\r" + as(124) + "\n" + pairs("\r\n", 8), 32766, 3},   // 128 lies past the rounds
      {"ab\r" + as(61) + "\r" + pairs("\n\r", 32), 32766, 3},   // the pair inside round 2
      {"ab\r" + as(125) + "\n" + pairs("\r\n", 32), 32766, 3},
      {as(63) + "\rx\r" + pairs("\n\r", 32), 32766, 64},  // decided by the carry alone
      {as(127) + "\nx\n" + pairs("\r\n", 32), 32766, 128},
      {as(63) + "\r\r" + pairs("\n\r", 32), 32766, 64},  // CR CR: two line ends
      {as(127) + "\n\n" + pairs("\r\n", 32), 32766, 128},
      {as(64) + "\rx\r" + pairs("\n\r", 32), 64, 65},  // a line of the limit, across an edge
      {as(65) + "\rx\r" + pairs("\n\r", 32), 64, 0},   // one byte over it
      {"x\r" + as(64) + "\ry\r" + pairs("\n\r", 32), 64, 67},
      {"x\r" + as(65) + "\ry\r" + pairs("\n\r", 32), 64, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " max " + std::to_string(c.maxLine));
    ASSERT_EQ(modelLength(c.bytes, c.maxLine), c.length);
    expectEveryPass(c.bytes, c.maxLine, c.length);
  }
}

TEST(PlainLines, Examples) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"ab\r\ncd\r\nx", 8},
      {"ab\r\ncd\r\n", 4},     // the last line end might go on past the range
      {"ab\r\ncd\r", 4},       // so might a lone return
      {"ab\ncd\nx", 6},        // line feeds alone end lines
      {"ab\n\rcd\n\rx", 8},    // and so does LF CR
      {"ab\r\r\n\n\nx", 7},    // CR, CR LF, LF, LF: four line ends, taken whole
      {"ab\r\n\r\n\r\nx", 8},  // empty lines between
      {"ab\r\n\r", 0},         // is the CR after LF a line end of its own? Not decided here
      {"ab\r\r", 3},           // a CR after a CR is one
      {std::string("ab\r\nc\0d\r\nx", 10), 4},
      {std::string("ab\r\0\nx", 7), 3},  // a line may start at a zero byte
      {"ab\r\n\x1a"
       "cd\r\n",
       4},
      {"ab\rcd\r\nx", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(plainLinesLength(c.bytes.data(), c.bytes.data() + c.bytes.size(), 32766), c.length);
  }
}

}  // namespace
}  // namespace kestramo
