#include "io/plain_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kestramo {
namespace {

// The rule taken line by line, as the line reader meets it.
std::size_t modelLength(const std::string& bytes, std::size_t maxLine) {
  const std::size_t n = bytes.size();
  std::size_t taken = 0;
  std::size_t start = 0;
  bool afterOwnFeed = false;
  for (std::size_t i = start; i + 1 < n; ++i) {
    const char c = bytes[i];
    if (c == '\0' || c == '\x1a') break;
    if (c == '\r') {
      if (afterOwnFeed || i - start > maxLine) break;
      start = i + 1;
      if (bytes[start] == '\n') ++start;
      taken = start;
      i = start - 1;
      afterOwnFeed = false;
      continue;
    }
    afterOwnFeed = c == '\n';
  }
  return taken;
}

TEST(PlainLines, AgreesWithTheLineByLineRule) {
  const char kBytes[] = {'a', 'a', 'a', 'a', 'a', ' ', '\r', '\n', '\r', '\n', '\0', '\x1a'};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const int rareBytes = round % 3 == 0 ? 12 : 10;  // often no zero byte or byte 26
    std::uniform_int_distribution<int> byte(0, rareBytes - 1);
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 400)(random), 'a');
    const int lineLength = 1 + round % 150;  // short and long lines
    for (char& c : bytes)
      c = random() % static_cast<unsigned>(lineLength) == 0 ? kBytes[byte(random)] : 'a';
    const std::size_t maxLine = round % 5 == 0 ? 32766 : kMinPlainLineLimit + round % 120;
    SCOPED_TRACE(testing::PrintToString(bytes) + " max " + std::to_string(maxLine));
    const std::size_t expected = modelLength(bytes, maxLine);
    for (const ScanInstructions instructions :
         {ScanInstructions::kBest, ScanInstructions::kSse2, ScanInstructions::kScalar}) {
      ASSERT_EQ(plainLinesLength(bytes.data(), bytes.data() + bytes.size(), maxLine, instructions),
                expected)
          << static_cast<int>(instructions);
    }
  }
}

TEST(PlainLines, Examples) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"ab\r\ncd\r\n", 8},
      {"ab\r\ncd\r", 4},       // the last return's line feed test is not decided
      {"ab\r\n\r\n\r\nx", 8},  // empty lines: each line feed ended a line
      {"ab\n\r\ncd\r\n", 0},   // a return after the line's own line feed
      {"ab\r\ncd\n\rx\r\n", 4},
      {std::string("ab\r\nc\0d\r\n", 9), 4},
      {"ab\r\n\x1a"
       "cd\r\n",
       4},
      {"ab\rcd\r\n", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(plainLinesLength(c.bytes.data(), c.bytes.data() + c.bytes.size(), 32766), c.length);
  }
}

}  // namespace
}  // namespace kestramo
