/*
 * Checks the text operations mostly with tables of cases: a loop runs the operation on a row and
 * compares the result with the row's expected columns. Operations that can throw run inside
 * failureOf, whose result is compared with the failure column, kNoFailure where the call must
 * succeed. The result variable is declared outside the lambda, so it can be looked at after a
 * throw as well. Texts holding a zero byte carry the sv suffix, as a view made from a plain
 * literal would end at that byte.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::failureOf;
using test_support::kNoFailure;
using test_support::quoted;

using namespace std::string_view_literals;

// The rows that must come back unchanged pin the range a to z from both sides: ` and { lie next to
// it, @ and [ next to A to Z, and bytes from 128 up stay even where char is signed.
TEST(UpperCaseTest, Cases) {
  const struct {
    std::string_view text;
    std::string_view upper;
  } cases[] = {
      {"", ""},
      {"door", "DOOR"},
      {"aAzZ09", "AAZZ09"},
      {"`{@[", "`{@["},                  // the neighbours of the letters
      {"\x84\x94\xe1", "\x84\x94\xe1"},  // code page 437 letters stay
      {"a\0b"sv, "A\0B"sv},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.text), c.upper) << quoted(c.text);
}

// Only the blank counts as leading: a tab stays and also stops the trimming, so a blank, a tab and
// a 7 lose one byte.
TEST(TrimLeadingBlanksTest, Cases) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""}, {"   ", ""}, {"  7 ", "7 "}, {"\t7", "\t7"}, {" \t7", "\t7"}, {"7", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimLeadingBlanks(c.text), c.trimmed) << quoted(c.text);
}

// One count serves both ends: 2 of abcdef gives ab and ef. Counts at or above the length give the
// whole text.
TEST(LeftRightPartTest, Cases) {
  const struct {
    std::string_view text;
    std::int16_t count;
    std::string_view left;
    std::string_view right;
    int failure;
  } cases[] = {
      {"abcdef", 0, "", "", kNoFailure},
      {"abcdef", 2, "ab", "ef", kNoFailure},
      {"abcdef", 6, "abcdef", "abcdef", kNoFailure},
      {"abcdef", 32767, "abcdef", "abcdef", kNoFailure},
      {"", 3, "", "", kNoFailure},
      {"abcdef", -1, "", "", kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    std::string left, right;
    EXPECT_EQ(failureOf([&] { left = LeftPart(c.text, c.count); }), c.failure)
        << "LeftPart " << quoted(c.text) << ", " << c.count;
    EXPECT_EQ(failureOf([&] { right = RightPart(c.text, c.count); }), c.failure)
        << "RightPart " << quoted(c.text) << ", " << c.count;
    EXPECT_EQ(left, c.left) << "LeftPart " << quoted(c.text) << ", " << c.count;
    EXPECT_EQ(right, c.right) << "RightPart " << quoted(c.text) << ", " << c.count;
  }
}

// Start 7 is the first position behind the six bytes and gives an empty part, not a failure. Start
// is checked before the text is looked at, so 0 fails even for an empty text.
TEST(MiddlePartTest, Cases) {
  const struct {
    std::string_view text;
    std::int16_t start;
    std::int16_t count;
    std::string_view part;
    int failure;
  } cases[] = {
      {"abcdef", 1, 0, "", kNoFailure},
      {"abcdef", 7, 1, "", kNoFailure},
      {"abcdef", 300, 1, "", kNoFailure},
      {"abcdef", 2, 3, "bcd", kNoFailure},
      {"abcdef", 4, 32767, "def", kNoFailure},
      {"abcdef", 6, 5, "f", kNoFailure},
      {"abcdef", 1, 6, "abcdef", kNoFailure},
      {"", 1, 1, "", kNoFailure},
      {"abcdef", 0, 1, "", kIllegalFunctionCall},
      {"abcdef", -2, 1, "", kIllegalFunctionCall},
      {"abcdef", 1, -1, "", kIllegalFunctionCall},
      {"", 0, 0, "", kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    std::string part;
    EXPECT_EQ(failureOf([&] { part = MiddlePart(c.text, c.start, c.count); }), c.failure)
        << quoted(c.text) << ", " << c.start << ", " << c.count;
    EXPECT_EQ(part, c.part) << quoted(c.text) << ", " << c.start << ", " << c.count;
  }
}

// An empty pattern is found at 1, except in an empty text. In aaab the match begun at position 1
// breaks at its third byte, and the search must still see the one that begins at 2.
TEST(FindTextTest, Cases) {
  const struct {
    std::string_view text;
    std::string_view pattern;
    std::int16_t position;
  } cases[] = {
      {"Door", "door", 0},
      {"Opened door", "door", 8},
      {"door", "door", 1},
      {"", "", 0},
      {"", "x", 0},
      {"abc", "", 1},
      {"abcabc", "c", 3},
      {"ab", "abc", 0},
      {"aaab", "aab", 2},
      {"xyz", "z", 3},
      {"a\0b\0c"sv, "\0c"sv, 4},
      {"\xb0\xb1\xb2", "\xb2", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(c.text, c.pattern), c.position)
        << quoted(c.pattern) << " in " << quoted(c.text);
  }
}

TEST(FindTextTest, FindsAtTheLastPossiblePositionOfALongText) {
  // 32763 bytes of filler put the d at offset 32763, so the position is 32764, the highest at
  // which four bytes still fit.
  std::string text(kMaxTextLength - 4, 'o');
  text += "door";
  EXPECT_EQ(FindText(text, "door"), static_cast<std::int16_t>(kMaxTextLength - 3));
}

TEST(TextLengthTest, Cases) {
  const struct {
    std::string_view text;
    std::int16_t length;
  } cases[] = {{"", 0}, {"abc", 3}, {"\0\0"sv, 2}};
  for (const auto& c : cases) EXPECT_EQ(TextLength(c.text), c.length) << quoted(c.text);
}

// 0 and 255 are the last codes accepted on either side; 0 gives a text of one zero byte, not an
// empty one.
TEST(CharTextTest, Cases) {
  const struct {
    std::int16_t code;
    std::string_view text;
    int failure;
  } cases[] = {
      {0, "\0"sv, kNoFailure},         {65, "A", kNoFailure},          {255, "\xff", kNoFailure},
      {256, "", kIllegalFunctionCall}, {-1, "", kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(failureOf([&] { text = CharText(c.code); }), c.failure) << c.code;
    EXPECT_EQ(text, c.text) << c.code;
  }
}

// 321 is 256 + 65 and -191 is 65 - 256, so both give A; 256 leaves a zero byte. Unlike in
// CharText, a code out of range is no failure here, only a negative count.
TEST(RepeatCharTest, Cases) {
  // clang-format off
  const struct {
    std::int16_t count;
    std::int16_t code;
    std::string_view text;
    int failure;
  } cases[] = {
      {0, 65, "", kNoFailure},
      {3, 65, "AAA", kNoFailure},
      {2, 219, "\xdb\xdb", kNoFailure},
      {2, 321, "AA", kNoFailure},  // only the low 8 bits of the code count
      {2, -191, "AA", kNoFailure},
      {1, 256, "\0"sv, kNoFailure},
      {-1, 65, "", kIllegalFunctionCall},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(failureOf([&] { text = RepeatChar(c.count, c.code); }), c.failure)
        << c.count << " of " << c.code;
    EXPECT_EQ(text, c.text) << c.count << " of " << c.code;
  }
}

TEST(TextEqualsTest, Cases) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"", "", true},           {"door", "door", true},   {"door", "DOOR", false},
      {"door", "door ", false}, {" door", "door", false}, {"a\0b"sv, "a\0c"sv, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextEquals(c.a, c.b), c.equal) << quoted(c.a) << quoted(c.b);
}

TEST(ConcatTest, Cases) {
  // 16384 + 16383 is exactly the limit of 32767, and half with itself is one byte above it. The
  // table holds views, so both strings must outlive the loop.
  const std::string half(16384, 'x');
  const std::string full(kMaxTextLength, 'x');
  const struct {
    std::string_view a;
    std::string_view b;
    std::size_t length;
    int failure;
  } cases[] = {
      {"ab", "cd", 4, kNoFailure},
      {"", "", 0, kNoFailure},
      {half, std::string_view(half).substr(1), kMaxTextLength, kNoFailure},
      {full, "", kMaxTextLength, kNoFailure},
      {full, "y", 0, kIllegalFunctionCall},
      {half, half, 0, kIllegalFunctionCall},
  };
  for (const auto& c : cases) {
    std::string joined;
    EXPECT_EQ(failureOf([&] { joined = Concat(c.a, c.b); }), c.failure)
        << c.a.size() << " + " << c.b.size() << " bytes";
    if (c.failure == kNoFailure) {
      EXPECT_EQ(joined.size(), c.length) << c.a.size() << " + " << c.b.size() << " bytes";
      EXPECT_EQ(joined, std::string(c.a) + std::string(c.b));
    }
  }
}

TEST(DateTextTest, Cases) {
  const struct {
    CalendarDate date;
    const char* text;
  } cases[] = {
      {{1994, 3, 7}, "03-07-1994"},
      {{2024, 12, 31}, "12-31-2024"},
      {{1980, 1, 1}, "01-01-1980"},
      {{2005, 10, 9}, "10-09-2005"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateText(c.date), c.text) << c.text;
}

// 2000 is a leap year and 1900 is not, so the same step back from March 1 ends on the 29th in one
// and the 28th in the other.
TEST(IsoDateTextTest, CountsBackAcrossMonthsYearsAndLeapDays) {
  const struct {
    CalendarDate date;
    int daysBefore;
    const char* text;
  } cases[] = {
      {{2026, 12, 25}, 0, "2026-12-25"}, {{2026, 12, 25}, 3, "2026-12-22"},
      {{2027, 1, 3}, 6, "2026-12-28"},   {{2024, 3, 1}, 1, "2024-02-29"},
      {{2023, 3, 1}, 1, "2023-02-28"},   {{2000, 3, 1}, 1, "2000-02-29"},
      {{1900, 3, 1}, 1, "1900-02-28"},   {{1980, 1, 1}, 0, "1980-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateText(c.date, c.daysBefore), c.text) << c.text;
}

// What follows the first CR or zero byte is dropped even when nothing came before it. Blanks and
// tabs at the end stay.
TEST(CommandLineTextTest, Cases) {
  const struct {
    std::string_view argument;
    std::string_view text;
  } cases[] = {
      {"", ""},
      {"6", "6"},
      {"   6", "6"},
      {"\t6", "\t6"},
      {"  days 6 \t", "DAYS 6 \t"},
      {"6\rignored", "6"},
      {"6\0ignored"sv, "6"},
      {"\r6", ""},
      {"   ", ""},
      {"\x84x", "\x84X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLineText(c.argument), c.text) << quoted(c.argument);
  }
}

// Halves go to the even neighbour: 2.5 reads element 2, 10.5 element 10 and -0.5 element 0, while
// -0.6 becomes -1 and fails. 40000 does not fit 16 bits, so rounding fails with kOverflow before
// the bounds are checked.
TEST(CheckedIndexTest, Cases) {
  std::array<int, 11> table{};
  // Ten times the index, so a value tells which element was read.
  for (int i = 0; i < 11; ++i) table[i] = i * 10;
  const struct {
    long double index;
    int element;
    int failure;
  } cases[] = {
      {0.0L, 0, kNoFailure},    {10.0L, 100, kNoFailure},         {2.5L, 20, kNoFailure},
      {10.5L, 100, kNoFailure}, {11.0L, 0, kSubscriptOutOfRange}, {-0.6L, 0, kSubscriptOutOfRange},
      {-0.5L, 0, kNoFailure},   {40000.0L, 0, kOverflow},
  };
  for (const auto& c : cases) {
    int element = 0;
    EXPECT_EQ(failureOf([&] { element = CheckedIndex(table, c.index); }), c.failure) << c.index;
    if (c.failure == kNoFailure) {
      EXPECT_EQ(element, c.element) << c.index;
    }
  }
}

}  // namespace
}  // namespace kestramo
