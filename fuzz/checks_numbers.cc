/*
 * Checks NumberText, ParseNumber, RoundToInt and ToSingle against rules worked out here and
 * against the C library. checkNumbers uses one fuzz input in several ways: first as text to parse,
 * then its leading bytes as a double, a float, a 32-bit integer and a value to round. The checks
 * share no state; a check returns an empty string when it finds nothing wrong and a description of
 * the problem otherwise, and checkNumbers stops at the first description.
 */
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checks.h"
#include "checks_support.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace kestramo::fuzz {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The form rules of a floating number text with at most `length` digits and
// the given exponent letter; on success value holds what the text says.
std::string formRules(const std::string& text, int length, char letter, long double& value) {
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) return "no sign position";
  if (text == " 0") {
    value = 0;
    return std::string();
  }
  const std::string form = text.substr(1);
  const std::size_t e = form.find(letter);
  const std::string mantissa = form.substr(0, e);
  const std::size_t point = mantissa.find('.');
  std::string digits;
  for (char c : mantissa) {
    if (isDigit(c)) {
      digits += c;
    } else if (c != '.') {
      return "a stray character";
    }
  }
  // With no point, point + 1 wraps from npos to 0, and the search runs over the whole mantissa and
  // finds nothing; otherwise it looks for a second point.
  if (digits.empty() || mantissa.find('.', point + 1) != std::string::npos) return "bad digits";
  if (point != std::string::npos && (mantissa.back() == '0' || mantissa.back() == '.')) {
    return "trailing zero or point";
  }
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant == std::string::npos) return "a zero that is not 0";
  std::string significant = digits.substr(firstSignificant);
  const std::size_t lastSignificant = significant.find_last_not_of('0');
  // n counts from the first to the last nonzero digit, so 12300 and .00123 both have n = 3.
  const int n = static_cast<int>(lastSignificant + 1);
  if (n > length) return "more than " + std::to_string(length) + " digits";
  if (e == std::string::npos) {
    if (mantissa[0] == '0') return "a leading zero";
    // P: digits before the point of 0.d1d2... form.
    const int before = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    // 123.4 has p = 3 and .05 has p = -1. n - p is then the number of decimals, 1 and 2 here, and
    // fixed form is wrong once either figure passes length.
    const int p = point == 0 ? -static_cast<int>(firstSignificant) : before;
    if (p > length || n - p > length) return "fixed form out of its range";
  } else {
    if (point != std::string::npos && point != 1) return "exponent mantissa shape";
    if (mantissa[0] == '0' || (point == std::string::npos && mantissa.size() != 1)) {
      return "exponent mantissa shape";
    }
    // The exponent has a sign and at least two digits, and more than two only without a leading
    // zero: E+05 and E+105 pass, E+5 and E+005 do not.
    const std::string power = form.substr(e + 1);
    if (power.size() < 3 || (power[0] != '+' && power[0] != '-')) return "exponent shape";
    for (std::size_t i = 1; i < power.size(); ++i) {
      if (!isDigit(power[i])) return "exponent digits";
    }
    if (power.size() > 3 && power[1] == '0') return "exponent leading zero";
    // Adding 1 turns the d.ddd exponent into that of 0.dddd form. At length 7, 1.5E-05 gives p =
    // -4 and n - p = 6, so it is reported because .000015 would fit; 1.5E+10 gives p = 11 and is
    // right.
    const int p = std::atoi(power.c_str()) + 1;
    if (p <= length && n - p <= length) return "exponent form where the fixed form fits";
  }
  std::string plain = form;
  // strtold does not know D as an exponent letter.
  if (e != std::string::npos) plain[e] = 'e';
  value = std::strtold(plain.c_str(), nullptr);
  if (text[0] == '-') value = -value;
  return std::string();
}

// Within the two roundings, to 16 digits and then to `length` digits (half a
// unit of each last digit), and the denormal spacing.
bool withinRounding(long double text, long double exact, int length) {
  const long double relative = 0.5L * std::pow(10.0L, 1 - length) + 0.6e-15L;
  return std::fabs(text - exact) <= std::fabs(exact) * relative * 1.000001L + 5e-324L;
}

// Formats a value, checks the shape, sign and size of the text, then reads it back. Below
// largestReadable in magnitude, an overflow on reading back counts as a problem.
template <typename T>
std::string checkFloating(T value, int length, char letter, long double largestReadable) {
  if (!std::isfinite(value)) return std::string();
  const std::string text = NumberText(value);
  const std::string what =
      "NumberText(" + std::to_string(static_cast<double>(value)) + ") = [" + text + "]: ";
  long double shown = 0;
  if (std::string problem = formRules(text, length, letter, shown); !problem.empty()) {
    return what + problem;
  }
  // A zero is let off, since a negative zero may be shown as plain 0.
  if ((text[0] == '-') != std::signbit(value) && value != 0) return what + "sign";
  if (!withinRounding(shown, value, length)) return what + "not the value within its rounding";
  try {
    const double back = ParseNumber(text);
    if (!withinRounding(back, value, length)) return what + "read back as another value";
    // The result is dropped; only a failure raised here counts.
    if (sizeof(T) == sizeof(float)) ToSingle(back);
  } catch (const Failure& failure) {
    // Only a text rounded up past the largest value cannot be read back.
    if (failure.number() != kOverflow ||
        std::fabs(static_cast<long double>(value)) < largestReadable) {
      return what + "read back with failure " + std::to_string(failure.number());
    }
  }
  return std::string();
}

// A text that is nothing but a plain decimal number reads as the C library
// reads it: correctly rounded.
bool plainDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  int significant = 0;
  bool point = false;
  for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    ++digits;
    // Zeros before the first nonzero digit do not count, later ones do: 0.0120 has three
    // significant digits.
    if (significant > 0 || text[i] != '0') ++significant;
  }
  if (digits == 0 || significant > 19) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == start || i - start > 3) return false;
  }
  return i == text.size();
}

std::string checkParse(std::string_view text) {
  double value = 0;
  try {
    value = ParseNumber(text);
  } catch (const Failure& failure) {
    if (failure.number() != kOverflow && failure.number() != kTypeMismatch) {
      return "ParseNumber failure " + std::to_string(failure.number());
    }
    // Failing on a plain number is accepted only when the C library finds it too large as well and
    // gives infinity.
    if (plainDecimal(text)) {
      const std::string copy(text);
      if (!std::isinf(std::strtod(copy.c_str(), nullptr))) {
        return "ParseNumber(" + visible(text) + ") failed with " + std::to_string(failure.number());
      }
    }
    return std::string();
  }
  if (!std::isfinite(value)) return "ParseNumber gave a value that is not finite";
  if (plainDecimal(text)) {
    const std::string copy(text);
    const double expected = std::strtod(copy.c_str(), nullptr);
    if (value != expected) {
      return "ParseNumber(" + visible(text) + ") = " + std::to_string(value) + ", expected " +
             std::to_string(expected);
    }
  }
  return std::string();
}

template <typename T>
T from(std::string_view bytes) {
  // Input shorter than T leaves the remaining bytes zero.
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
  return value;
}

std::string checkRounding(long double value) {
  std::int16_t rounded = 0;
  try {
    rounded = RoundToInt(value);
  } catch (const Failure& failure) {
    if (failure.number() != kOverflow)
      return "RoundToInt failure " + std::to_string(failure.number());
    // Strictly between these bounds a nearest 16-bit integer exists, so an overflow is wrong. The
    // ends are ties: 32767.5 would go to the even 32768, which is out of range.
    if (std::isfinite(value) && value > -32768.5L && value < 32767.5L) return "RoundToInt refused";
    return std::string();
  }
  const long double distance = std::fabs(static_cast<long double>(rounded) - value);
  // A tie must go to the even neighbour: for 2.5 the answer 2 passes, while 3 is reported although
  // it is just as near.
  if (distance > 0.5L || (distance == 0.5L && rounded % 2 != 0)) {
    return "RoundToInt(" + std::to_string(static_cast<double>(value)) +
           ") = " + std::to_string(rounded);
  }
  return std::string();
}

std::string checkIntegers(std::int32_t value) {
  const std::string text = NumberText(value);
  if (ParseNumber(text) != value)
    return "NumberText(" + std::to_string(value) + ") reads back wrong";
  // The cast keeps the low 16 bits, so 70000 is also tried as 4464.
  const std::int16_t small = static_cast<std::int16_t>(value);
  if (ParseNumber(NumberText(small)) != small)
    return "NumberText of a 16-bit value reads back wrong";
  return std::string();
}

}  // namespace

std::string checkNumbers(std::string_view input) {
  if (std::string problem = checkParse(input); !problem.empty()) return problem;
  // At 15 digits the largest double, 1.7976931348623157e308, becomes 1.79769313486232e308, which
  // is above it. The bound lies just below the values rounded up that way.
  if (std::string problem = checkFloating(from<double>(input), 15, 'D', 1.797693134862314e308L);
      !problem.empty()) {
    return problem;
  }
  if (std::string problem = checkFloating(from<float>(input), 7, 'E', 3.402823e38L);
      !problem.empty()) {
    return problem;
  }
  if (std::string problem = checkIntegers(from<std::int32_t>(input)); !problem.empty()) {
    return problem;
  }
  // The ninth byte shifts the double in quarter steps, which makes ties easy to reach: a byte of 6
  // adds 1.5.
  long double working = from<double>(input);
  if (input.size() >= 9)
    working += static_cast<long double>(from<std::int8_t>(input.substr(8))) / 4;
  return checkRounding(working);
}

}  // namespace kestramo::fuzz
