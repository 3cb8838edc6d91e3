/*
 * Runs readPipeCode over a table of short texts and checks the code it finds and the bytes it
 * takes, or that it finds none.
 */
#include "view/bulletin_reader.h"

#include <gtest/gtest.h>

namespace kestramo {
namespace {

TEST(BulletinReaderTest, PipeCodes) {
  struct Case {
    const char* text;
    int code;  // -1: not a code
    std::size_t length;
  };
  const Case cases[] = {
      {"|9", 9, 2},   {"|9A", 9, 2}, {"|14", 14, 3}, {"|05", 5, 3},   {"|16", 16, 3},
      {"|23", 23, 3}, {"|24", 2, 2}, {"|99", 9, 2},  {"|123", 12, 3}, {"|0", 0, 2},
      {"|", -1, 0},   {"|A", -1, 0}, {"|-1", -1, 0}, {"||7", -1, 0},  {"7", -1, 0},
  };
  for (const Case& c : cases) {
    const auto code = readPipeCode(c.text);
    if (c.code < 0) {
      EXPECT_FALSE(code.has_value()) << c.text;
      continue;
    }
    // Ends the test on an empty result, which the lines below would dereference.
    ASSERT_TRUE(code.has_value()) << c.text;
    EXPECT_EQ(code->code, c.code) << c.text;
    EXPECT_EQ(code->length, c.length) << c.text;
  }
}

}  // namespace
}  // namespace kestramo
