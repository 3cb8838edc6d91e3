/*
 * Checks number texts, readings and roundings with tables of chosen cases and with random values
 * whose expected results are worked out separately. For a random value, the reference takes exact
 * digits from snprintf and rounds them with integers, the text under test is taken apart into
 * digits and a point, and the two are compared. The same text then goes through ParseNumber and
 * must agree with strtod, so writing and reading are tested together. Tables that include failures
 * pass each call through failureOf, which lets good and failing rows share one loop. The random
 * generators are local to their tests and seeded with constants, so the tests do not depend on
 * each other's order.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::failureOf;
using test_support::kNoFailure;
using test_support::quoted;

TEST(NumberTextTest, Singles) {
  // The fixed form needs at most 7 digits on each side of the point. 0.1234567 has exactly 7
  // decimals and stays fixed; 0.01234567 would need 8 and turns into 1.234567E-02. Likewise
  // 9999999 stays fixed, while 10000000 has 8 digits before the point. Negative zero loses its
  // sign because zero is handled before the sign is looked at.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7.0f, " 7"},
      {12.0f, " 12"},
      {-3.0f, "-3"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {0.1f, " .1"},
      {123.456f, " 123.456"},
      {32.0f / 7.0f, " 4.571429"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {0.00001f, " .00001"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {30000000000.0f, " 3E+10"},
      {1.234567f, " 1.234567"},
      {100.0f, " 100"},
      {-5.5f, "-5.5"},
      {0.15f, " .15"},
      // An 8th digit of exactly 5 goes up; a ties-to-even formatter keeps
      // the even 7th digit.
      {12345685.0f, " 1.234569E+07"},
      {1234568.5f, " 1234569"},
      {8.0078125f, " 8.007813"},
      {0x1p-11f, " 4.882813E-04"},
      // Rounding up carries out of the first digit.
      {0.01f, " .01"},
      {1e11f, " 1E+11"},
      {FLT_MAX, " 3.402823E+38"},
      {0x1p-149f, " 1.401298E-45"},
  };
  for (const auto& c : cases) {
    // Hexfloat prints the exact bits of the value in a failure message, where a decimal print
    // could round away the difference that matters.
    EXPECT_EQ(NumberText(c.value), c.text) << "single " << std::hexfloat << c.value;
  }
}

TEST(NumberTextTest, Doubles) {
  // The limit is 15 digits on each side here: 1e-15 needs 15 decimals and stays fixed, 1e-16 needs
  // 16 and does not. The sum 0.1 + 0.2 has the 17 digits 30000000000000004; the last 4 is dropped
  // in the first step, which leaves .3.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {1.0 / 3.0, " .333333333333333"},
      {2.0 / 3.0, " .666666666666667"},
      {14.0, " 14"},
      {3.5, " 3.5"},
      {12345678.0, " 12345678"},
      {123456789012345.0, " 123456789012345"},
      {999999999999999.0, " 999999999999999"},
      {1e15, " 1D+15"},
      {1e100, " 1D+100"},
      {1e-16, " 1D-16"},
      {1e-15, " .000000000000001"},
      {-1e-300, "-1D-300"},
      {0.1, " .1"},
      {0.1 + 0.2, " .3"},
      {0.15, " .15"},
      // 1.000000000000004662...: the 16-digit step makes the 16th digit a 5,
      // which then carries into the 15th. A single correct rounding gives 1.
      {1.0 + 21 * 0x1p-52, " 1.00000000000001"},
      // 17 exact digits ending in a half: the first step rounds it up, and
      // the 16th digit then decides.
      {1234567890123414.5, " 1.23456789012342D+15"},
      {1234567890123425.0, " 1.23456789012343D+15"},
      {DBL_MAX, " 1.79769313486232D+308"},
      {0x1p-1074, " 4.94065645841247D-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "double " << std::hexfloat << c.value;
  }
}

TEST(NumberTextTest, Integers) {
  // INT32_MIN has no positive counterpart in 32 bits, so its row passes because NumberText widens
  // the value before negating it.
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {7, " 7"},
      {-1, "-1"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {INT32_MAX, " 2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "long " << c.value;
    // Rows that fit 16 bits also go through the int16 overload, which must give the same text.
    // Without the range test the cast would change the larger values.
    if (c.value >= INT16_MIN && c.value <= INT16_MAX) {
      EXPECT_EQ(NumberText(static_cast<std::int16_t>(c.value)), c.text) << "int " << c.value;
    }
  }
}

// --- The text form checked against an exact decimal expansion ---------------

// Digits and point of a value as the board shows it: 0.digits * 10^point.
struct ShownNumber {
  // Held without trailing zeros, so that equal values have equal digits.
  std::string digits;
  // May be zero or negative: .5 is digits 5 with point 0, and .00001 is digits 1 with point -4.
  int point = 0;
};

// The result fits 64 bits up to a count of 19; the callers here need at most 16. A count of zero
// gives 1.
std::uint64_t PowerOfTen(int count) {
  std::uint64_t power = 1;
  while (count-- > 0) power *= 10;
  return power;
}

// Keeps the leading `length` digits of `digits` (an integer of `from`
// digits), rounding half up on the digit after them.
std::uint64_t KeepDigits(std::uint64_t digits, int from, int length, int* point) {
  // Needs from greater than length, otherwise scale / 10 is zero and the next line divides by it.
  // For 12345685 cut from 8 digits to 7, scale is 10, the kept part is 1234568 and the digit after
  // it is 5, which gives 1234569.
  const std::uint64_t scale = PowerOfTen(from - length);
  std::uint64_t kept = digits / scale + (digits / (scale / 10) % 10 >= 5 ? 1 : 0);
  // A run of nines gained a digit: 99999995 cut to 7 digits gives 10000000, which is brought back
  // to 1000000 with the point one place higher.
  if (kept == PowerOfTen(length)) {
    kept /= 10;
    ++*point;
  }
  return kept;
}

// Expects a nonzero kept, since a lone zero would be erased to an empty string. 1000000 with point
// 8 becomes digits 1 with point 8, which is 1E+07.
ShownNumber Normalised(std::uint64_t kept, int point) {
  ShownNumber shown{std::to_string(kept), point};
  shown.digits.erase(shown.digits.find_last_not_of('0') + 1);
  return shown;
}

// Rounds the exact expansion by integer arithmetic: half up at 16 digits,
// then by the one following digit to `length`. Also tells whether one
// rounding of the exact digits to `length` would have differed.
ShownNumber Reference(double magnitude, int length, bool* twoStepsDiffer) {
  // Room enough: one digit, the point, 800 decimals and an exponent of at most five characters.
  char exact[1024];
  // 800 digits after the first are more than any double has, so printf
  // itself does not round.
  std::snprintf(exact, sizeof exact, "%.800e", magnitude);
  // Skips the decimal point at exact[1], so the first digit and the 16 after it make 17 digits.
  // They are cut off, not rounded.
  const std::string seventeen = std::string(1, exact[0]) + std::string(exact + 2, 16);
  // printf writes d.ddd times a power of ten, while ShownNumber counts from 0.dddd, hence the one
  // added. 123.456 prints with e+02 and gets point 3.
  const int point = std::atoi(std::strchr(exact, 'e') + 1) + 1;

  int twoStepPoint = point;
  // The first of the two steps, from 17 digits to 16. A carry out of the first digit moves
  // twoStepPoint.
  const std::uint64_t sixteen = KeepDigits(std::stoull(seventeen), 17, 16, &twoStepPoint);
  const ShownNumber twoSteps =
      Normalised(KeepDigits(sixteen, 16, length, &twoStepPoint), twoStepPoint);

  // Starts again from the unrounded point. Rounding half up depends on the first dropped digit
  // alone, so length + 1 digits are enough for the single rounding.
  int oneStepPoint = point;
  const ShownNumber oneStep = Normalised(
      KeepDigits(std::stoull(seventeen.substr(0, length + 1)), length + 1, length, &oneStepPoint),
      oneStepPoint);
  *twoStepsDiffer = oneStep.digits != twoSteps.digits || oneStep.point != twoSteps.point;
  return twoSteps;
}

// Reads back a NumberText result, checking its layout on the way.
ShownNumber ReadShown(const std::string& text, int length, char letter) {
  // Trailing zeros are removed only from whole numbers, where they hold places. After a decimal
  // point or in a mantissa they are kept, so a text with a superfluous zero there fails the later
  // comparison of digits.
  ShownNumber shown;
  const std::string body = text.substr(1);
  const std::size_t mark = body.find(letter);
  if (mark != std::string::npos) {
    const std::string mantissa = body.substr(0, mark);
    const std::string power = body.substr(mark + 1);
    // A sign and at least two power digits, as in E+07.
    EXPECT_TRUE(power.size() >= 3 && (power[0] == '+' || power[0] == '-')) << text;
    EXPECT_TRUE(mantissa.size() == 1 || mantissa[1] == '.') << text;
    // Drops the point: 1.234568 becomes 1234568. A mantissa of one digit has nothing after it to
    // append.
    shown.digits = mantissa.substr(0, 1) + (mantissa.size() > 2 ? mantissa.substr(2) : "");
    // stoi accepts the leading plus. Moving from d.ddd to 0.dddd adds one, so 1.234568E+07 gets
    // point 8.
    shown.point = std::stoi(power) + 1;
    const int count = static_cast<int>(shown.digits.size());
    // The exponent form is allowed only where the fixed one has no room. 1.5E-07 has digits 15 and
    // point -6, so it would need 8 decimals against a length of 7.
    EXPECT_FALSE(shown.point <= length && count - shown.point <= length)
        << text << " fits the fixed form";
  } else {
    const std::size_t dot = body.find('.');
    if (dot == std::string::npos) {
      shown.digits = body;
      // Must be taken before the zeros go: 100 has point 3 and then digits 1.
      shown.point = static_cast<int>(body.size());
      shown.digits.erase(shown.digits.find_last_not_of('0') + 1);
    } else if (dot == 0) {
      // For .00001 the first nonzero digit is at index 5, so four zeros follow the dot and the
      // point is -4.
      const std::size_t first = body.find_first_not_of('0', 1);
      shown.digits = body.substr(first);
      shown.point = -static_cast<int>(first - 1);
    } else {
      shown.digits = body.substr(0, dot) + body.substr(dot + 1);
      shown.point = static_cast<int>(dot);
    }
    // count - point is the number of decimals; it is negative for whole numbers ending in zeros,
    // such as 100, which then pass that half of the test.
    const int count = static_cast<int>(shown.digits.size());
    EXPECT_TRUE(shown.point <= length && count - shown.point <= length)
        << text << " needs the exponent form";
  }
  return shown;
}

// The text read back must be the double nearest to the printed decimal.
void ExpectReadsBack(const std::string& text, char letter) {
  // strtod does not know D as an exponent letter, so its copy gets an e, while ParseNumber reads
  // the text as written. The leading blank is skipped by both. The comparison is with the printed
  // decimal, not the original value, because 7 or 15 digits may not identify it.
  std::string decimal = text;
  const std::size_t mark = decimal.find(letter);
  if (mark != std::string::npos) decimal[mark] = 'e';
  EXPECT_EQ(ParseNumber(text), std::strtod(decimal.c_str(), nullptr)) << text;
}

// Takes finite nonzero values only; zero has no first significant digit for the reference to work
// with. twoStepRows is increased for each value on which one rounding and two roundings disagree,
// so the caller can tell whether its sample reached that case.
template <typename Float>
void CheckAgainstExpansion(Float value, int length, char letter, int* twoStepRows) {
  const std::string text = NumberText(value);
  // A failed ASSERT leaves this helper but not the calling loop, which goes on with the next
  // value.
  ASSERT_EQ(text[0], std::signbit(value) ? '-' : ' ') << text;
  bool twoStepsDiffer = false;
  // Widening a float to double is exact, so one reference serves both types.
  const ShownNumber expected = Reference(std::fabs(double{value}), length, &twoStepsDiffer);
  if (twoStepsDiffer) ++*twoStepRows;
  const ShownNumber shown = ReadShown(text, length, letter);
  EXPECT_EQ(shown.digits, expected.digits) << std::hexfloat << value << " gave " << text;
  EXPECT_EQ(shown.point, expected.point) << std::hexfloat << value << " gave " << text;
  ExpectReadsBack(text, letter);
}

TEST(NumberTextTest, RandomSinglesMatchTheirExactExpansion) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  // Whole numbers up to 2^24 are exact as singles, so the counts themselves are not rounded before
  // the division.
  std::uniform_int_distribution<int> count(0, 1 << 24);
  int twoStepRows = 0;
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns reach both signs, the whole exponent range and denormals, which evenly
    // spread values would hardly touch.
    float value = std::bit_cast<float>(anyBits(random));
    if (!std::isfinite(value) || value == 0) continue;
    CheckAgainstExpansion(value, 7, 'E', &twoStepRows);
    // Ratios of counts, the values the board shows most.
    value = static_cast<float>(count(random)) / static_cast<float>(count(random) % 1000 + 1);
    // The divisor lies between 1 and 1000, but the numerator can be zero.
    if (value != 0) CheckAgainstExpansion(value, 7, 'E', &twoStepRows);
  }
  // No single has a 4 followed by eight nines and a 5 or more, so the two
  // steps always agree for singles.
  EXPECT_EQ(twoStepRows, 0);
}

TEST(NumberTextTest, RandomDoublesMatchTheirExactExpansion) {
  std::mt19937_64 random(19940307);
  std::uniform_real_distribution<double> ordinary(0.0, 1e6);
  // A 16th digit of 4 followed by 5 or more turns up in roughly one value in twenty, so about 2000
  // of the nearly 40000 checks should count, far above the 100 asked for below.
  int twoStepRows = 0;
  for (int i = 0; i < 20000; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value) || value == 0) continue;
    CheckAgainstExpansion(value, 15, 'D', &twoStepRows);
    value = ordinary(random);
    if (value != 0) CheckAgainstExpansion(value, 15, 'D', &twoStepRows);
  }
  // The sample must exercise the case where a 16th digit 4 becomes a 5.
  EXPECT_GT(twoStepRows, 100);
}

// --- ParseNumber ------------------------------------------------------------

TEST(ParseNumberTest, Cases) {
  // Blanks are skipped between decimal digits but not after radix digits, so 12 % still meets its
  // suffix while &H10000 % ends at the blank and is read without one. A D counts as an exponent
  // letter even with no digits after it, which is why 7 DAYS is 7. The @ suffix counts decimals as
  // written: 1.23450 has five and fails although its last digit is zero.
  const struct {
    std::string_view text;
    double value;
    // When this is not kNoFailure, the value of the row is not compared.
    int failure;
  } cases[] = {
      {"", 0, kNoFailure},
      {"7", 7, kNoFailure},
      {" 7 ", 7, kNoFailure},
      {" \t\n7", 7, kNoFailure},
      {"3X", 3, kNoFailure},
      {"-2.5", -2.5, kNoFailure},
      {"+2.5", 2.5, kNoFailure},
      {"1 2", 12, kNoFailure},
      {"- 1\t2\r\n.5", -12.5, kNoFailure},
      {"7 DAYS", 7, kNoFailure},
      {"1E3", 1000, kNoFailure},
      {"1e3", 1000, kNoFailure},
      {"1d-2", 0.01, kNoFailure},
      {"2.5 D + 1", 25, kNoFailure},
      {"1E", 1, kNoFailure},
      {"1E+", 1, kNoFailure},
      {".5", 0.5, kNoFailure},
      {"1.2.3", 1.2, kNoFailure},
      {"0.0001E4", 1, kNoFailure},
      {"007", 7, kNoFailure},
      {"ABC", 0, kNoFailure},
      {".", 0, kNoFailure},
      {"-", 0, kNoFailure},
      {"1-2", 1, kNoFailure},
      // Beyond 19 significant digits: before the point they only scale,
      // after it they are dropped unread. The second text lies just above
      // the half between 1 and the next double, its first 19 digits below.
      {"12345678901234567890123", 1234567890123456789e4, kNoFailure},
      {"1.0000000000000001110223024625156541", 1.0, kNoFailure},
      {"1.7976931348623157E308", DBL_MAX, kNoFailure},
      {"4.9E-324", 0x1p-1074, kNoFailure},
      {"1E-400", 0, kNoFailure},
      {"1E-99999", 0, kNoFailure},
      {"0E99999", 0, kNoFailure},
      {"1E400", 0, kOverflow},
      {"1.8E308", 0, kOverflow},
      {"-1E99999", 0, kOverflow},
      {"&HFF", 255, kNoFailure},
      {"&hff", 255, kNoFailure},
      {"&HFFFF", -1, kNoFailure},
      {"&H8000", -32768, kNoFailure},
      {"&H7FFF", 32767, kNoFailure},
      {"&H10000", 65536, kNoFailure},
      {"&HFFFFFFFF", -1, kNoFailure},
      {"&H80000000", -2147483648.0, kNoFailure},
      {"&H0000000000001", 1, kNoFailure},
      {"&H100000000", 0, kOverflow},
      {"&H", 0, kNoFailure},
      {"&O777", 511, kNoFailure},
      {"&o10", 8, kNoFailure},
      {"&777", 511, kNoFailure},
      {"&18", 1, kNoFailure},
      {"& H1", 0, kNoFailure},
      {"  &H10", 16, kNoFailure},
      {"12%", 12, kNoFailure},
      {"12 %", 12, kNoFailure},
      {"1.0%", 1, kNoFailure},
      {"1.5%", 0, kTypeMismatch},
      {"32767%", 32767, kNoFailure},
      {"-32768%", -32768, kNoFailure},
      {"32768%", 0, kTypeMismatch},
      {"1E10%", 0, kTypeMismatch},
      {"&HFFFF%", -1, kNoFailure},
      {"&H10000%", 0, kTypeMismatch},
      {"&H10000 %", 65536, kNoFailure},
      {"2147483647&", 2147483647, kNoFailure},
      {"-2147483648&", -2147483648.0, kNoFailure},
      {"2147483648&", 0, kTypeMismatch},
      {"1.5&", 0, kTypeMismatch},
      {"1.2345@", 1.2345, kNoFailure},
      {"1.23450@", 0, kTypeMismatch},
      {"1E2@", 0, kTypeMismatch},
      // Without any digit there is no number, so nothing to mismatch: an
      // exponent letter alone before the suffix is no exponent of a number.
      {"d@", 0, kNoFailure},
      {"E@", 0, kNoFailure},
      {"-.e@", 0, kNoFailure},
      {"&H@", 0, kNoFailure},
      {"1.5!", 1.5, kNoFailure},
      {"1.5#", 1.5, kNoFailure},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(failureOf([&] { value = ParseNumber(c.text); }), c.failure) << quoted(c.text);
    if (c.failure == kNoFailure) {
      EXPECT_EQ(value, c.value) << quoted(c.text);
    }
  }
}

// Random numbers of up to 19 significant digits must read as the correctly
// rounded double, and blanks scattered through them must change nothing.
TEST(ParseNumberTest, RandomDecimalsReadAsTheNearestDouble) {
  std::mt19937_64 random(314159);
  // Both bounds are inclusive.
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Indexes 0 to 3 reach the four characters and never the terminating null.
  const char kLetters[] = "EeDd";
  const char kIgnored[] = " \t\r\n";
  for (int i = 0; i < 20000; ++i) {
    std::string text = pick(0, 1) ? "-" : "";
    // Stops at 19 digits because the scanner drops further ones, after which the nearest double is
    // no longer guaranteed.
    const int digits = pick(1, 19);
    // Zero puts the point before the first digit; a value equal to digits is never reached in the
    // loop and leaves a whole number.
    const int point = pick(0, digits);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + pick(d == 0 ? 1 : 0, 9));
    }
    std::string decimal = text;
    if (pick(0, 1)) {
      // Wide enough to pass both ends of the double range: .5E-330 underflows to zero, and any
      // number with exponent 310 and a digit before the point overflows.
      const int exponent = pick(-330, 310);
      const std::string power = std::to_string(exponent);
      text += kLetters[pick(0, 3)];
      text += power;
      decimal += 'e';
      decimal += power;
    }
    const double nearest = std::strtod(decimal.c_str(), nullptr);
    const int failure = std::isinf(nearest) ? kOverflow : kNoFailure;

    double value = 0;
    ASSERT_EQ(failureOf([&] { value = ParseNumber(text); }), failure) << text;
    if (failure == kNoFailure) {
      // A negative number that underflows is -0.0 from strtod and plain zero from ParseNumber; the
      // two compare equal.
      ASSERT_EQ(value, nearest) << text;
    }

    // Blanks can land before the sign, between digits and inside the exponent, but not after the
    // last character. A leading carriage return is not skipped by TryParseNumber itself; the
    // decimal scanner passes over it.
    std::string spaced;
    for (char c : text) {
      while (pick(0, 3) == 0) spaced += kIgnored[pick(0, 3)];
      spaced += c;
    }
    double spacedValue = 0;
    ASSERT_EQ(failureOf([&] { spacedValue = ParseNumber(spaced); }), failure) << quoted(spaced);
    if (failure == kNoFailure) {
      ASSERT_EQ(spacedValue, value) << quoted(spaced);
    }
  }
}

// --- Roundings --------------------------------------------------------------

TEST(ToSingleTest, Cases) {
  // Midway between FLT_MAX, 0x1.fffffep127, and 2^128. The midpoint itself must overflow, while
  // the next long double below it still gives FLT_MAX.
  const long double kHalfPastMax = 0x1.ffffffp127L;
  // 1 + 2^-24 is midway between 1 and the next single and goes down to the even 1; 1 + 3 * 2^-24
  // is midway between the next two and goes up to 1 + 2^-22. 2^-151 is under half the smallest
  // denormal and becomes zero.
  const struct {
    long double value;
    float single;
    int failure;
  } cases[] = {
      {0.0L, 0.0f, kNoFailure},
      {1.0L + 0x1p-24L, 1.0f, kNoFailure},
      {1.0L + 0x3p-24L, 1.0f + 0x1p-22f, kNoFailure},
      {-(1.0L + 0x3p-24L), -(1.0f + 0x1p-22f), kNoFailure},
      {1.0L / 3.0L, 1.0f / 3.0f, kNoFailure},
      {0x1p-149L, 0x1p-149f, kNoFailure},
      {0x1p-151L, 0.0f, kNoFailure},
      {FLT_MAX, FLT_MAX, kNoFailure},
      {std::nextafter(kHalfPastMax, 0.0L), FLT_MAX, kNoFailure},
      {kHalfPastMax, 0, kOverflow},
      {-kHalfPastMax, 0, kOverflow},
      {1e300L, 0, kOverflow},
      {std::numeric_limits<long double>::infinity(), 0, kOverflow},
      {std::numeric_limits<long double>::quiet_NaN(), 0, kOverflow},
  };
  for (const auto& c : cases) {
    float single = 0;
    EXPECT_EQ(failureOf([&] { single = ToSingle(c.value); }), c.failure)
        << std::hexfloat << c.value;
    if (c.failure == kNoFailure) {
      EXPECT_EQ(single, c.single) << std::hexfloat << c.value;
    }
  }
}

TEST(RoundToIntTest, Cases) {
  // Negative ties show that the floor is taken first: -2.5 has floor -3 and fraction one half, and
  // as -3 is odd it moves up to -2. -1.5 has floor -2, already even, and stays. NaN fails every
  // comparison, so the range check rejects it as well.
  const struct {
    long double value;
    std::int16_t result;
    int failure;
  } cases[] = {
      {0.5L, 0, kNoFailure},
      {1.5L, 2, kNoFailure},
      {2.5L, 2, kNoFailure},
      {3.5L, 4, kNoFailure},
      {-0.5L, 0, kNoFailure},
      {-1.5L, -2, kNoFailure},
      {-2.5L, -2, kNoFailure},
      {2.4L, 2, kNoFailure},
      {-2.6L, -3, kNoFailure},
      {std::nextafter(2.5L, 3.0L), 3, kNoFailure},
      {std::nextafter(0.5L, 0.0L), 0, kNoFailure},
      {32767.4L, 32767, kNoFailure},
      {32767.5L, 0, kOverflow},
      {-32768.5L, -32768, kNoFailure},
      {std::nextafter(-32768.5L, -32769.0L), 0, kOverflow},
      {1e30L, 0, kOverflow},
      {-1e4000L, 0, kOverflow},
      {std::numeric_limits<long double>::quiet_NaN(), 0, kOverflow},
  };
  for (const auto& c : cases) {
    std::int16_t result = 0;
    EXPECT_EQ(failureOf([&] { result = RoundToInt(c.value); }), c.failure) << c.value;
    if (c.failure == kNoFailure) {
      EXPECT_EQ(result, c.result) << c.value;
    }
  }
}

TEST(RoundToLongTest, Cases) {
  // 1e19 and infinity do not fit even the 64-bit integer used on the way, so these rows need the
  // range check to come before the conversion.
  const struct {
    long double value;
    std::int32_t result;
    int failure;
  } cases[] = {
      {4.5L, 4, kNoFailure},
      {-4.5L, -4, kNoFailure},
      {40000.5L, 40000, kNoFailure},
      {2147483646.5L, 2147483646, kNoFailure},
      {2147483647.4L, 2147483647, kNoFailure},
      {2147483647.5L, 0, kOverflow},
      {-2147483648.5L, INT32_MIN, kNoFailure},
      {-2147483649.0L, 0, kOverflow},
      {1e19L, 0, kOverflow},
      {std::numeric_limits<long double>::infinity(), 0, kOverflow},
      {std::numeric_limits<long double>::quiet_NaN(), 0, kOverflow},
  };
  for (const auto& c : cases) {
    std::int32_t result = 0;
    EXPECT_EQ(failureOf([&] { result = RoundToLong(c.value); }), c.failure) << c.value;
    if (c.failure == kNoFailure) {
      EXPECT_EQ(result, c.result) << c.value;
    }
  }
}

TEST(FloorOfTest, Cases) {
  // Rounds toward minus infinity, so -0.25 gives -1 where truncation would give 0. 1e30 is beyond
  // any 64-bit integer and must come back unchanged.
  const struct {
    long double value;
    long double floor;
  } cases[] = {
      {-2.5L, -3.0L}, {2.9L, 2.0L}, {-3.0L, -3.0L}, {1e30L, 1e30L}, {-0.25L, -1.0L},
  };
  for (const auto& c : cases) EXPECT_EQ(FloorOf(c.value), c.floor) << c.value;
}

TEST(RemainderOfTest, Cases) {
  // The sign follows the dividend: -7 by 3 gives -1, and 7 by -3 gives 1. INT32_MIN by -1 has a
  // quotient of 2^31, which 32 bits cannot hold, so the row relies on the division being done in
  // 64 bits.
  const struct {
    std::int32_t dividend;
    std::int32_t divisor;
    std::int32_t remainder;
    int failure;
  } cases[] = {
      {-7, 3, -1, kNoFailure}, {7, 3, 1, kNoFailure},          {7, -3, 1, kNoFailure},
      {6, 3, 0, kNoFailure},   {INT32_MIN, -1, 0, kNoFailure}, {5, 0, 0, kDivisionByZero},
  };
  for (const auto& c : cases) {
    std::int32_t remainder = 0;
    EXPECT_EQ(failureOf([&] { remainder = RemainderOf(c.dividend, c.divisor); }), c.failure)
        << c.dividend << " rem " << c.divisor;
    if (c.failure == kNoFailure) {
      EXPECT_EQ(remainder, c.remainder) << c.dividend << " rem " << c.divisor;
    }
  }
}

}  // namespace
}  // namespace kestramo
