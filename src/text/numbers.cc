#include "text/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {
namespace {

// ---------------------------------------------------------------------------
// Exact decimal expansion of a double.
//
// The board rounds from the exact value in two steps, and each step looks at
// one digit only. A library formatter rounds once, correctly and ties to even,
// so it disagrees whenever the first step carries into the digit the second
// one looks at (a 4 followed by nines becoming a 5), or a remainder is exactly
// one half. We therefore expand the value exactly.

// An unsigned integer in base 10^9, least significant limb first.
class DecimalInteger {
 public:
  explicit DecimalInteger(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Multiplies by base^count in chunks small enough that a limb times the
  // chunk stays below 2^64.
  void MultiplyPower(std::uint32_t base, std::uint32_t chunk, int chunkExponent, int count) {
    for (; count >= chunkExponent; count -= chunkExponent) Multiply(chunk);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    Multiply(rest);
  }

  std::string Digits() const {
    std::string text = std::to_string(limbs_.back());
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
      char group[9];
      std::uint32_t value = *limb;
      for (int i = 8; i >= 0; --i) {
        group[i] = static_cast<char>('0' + value % 10);
        value /= 10;
      }
      text.append(group, sizeof group);
    }
    return text;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// A positive finite value as 0.d1d2d3... times 10^point, d1 not zero.
struct ExactDecimal {
  std::string digits;
  int point = 0;
};

ExactDecimal ExpandExactly(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  while ((mantissa & 1) == 0 && exponent < 0) {
    mantissa >>= 1;
    ++exponent;
  }
  DecimalInteger value(mantissa);
  int scale = 0;
  if (exponent >= 0) {
    value.MultiplyPower(2, std::uint32_t{1} << 29, 29, exponent);
  } else {
    // m / 2^k = m * 5^k / 10^k
    value.MultiplyPower(5, 1220703125, 13, -exponent);
    scale = exponent;
  }
  ExactDecimal result;
  result.digits = value.Digits();
  result.point = static_cast<int>(result.digits.size()) + scale;
  return result;
}

// Adds one to the last digit; true when the carry ran out of the first.
bool IncrementLastDigit(std::string& digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return false;
    }
    *digit = '0';
  }
  return true;
}

// Keeps `length` digits; the digit just after them alone decides the
// rounding, whatever follows it.
void RoundAtDigit(std::string& digits, std::size_t length, int& point) {
  const bool up = digits[length] >= '5';
  digits.resize(length);
  if (up && IncrementLastDigit(digits)) {
    digits.assign(length, '0');
    digits[0] = '1';
    ++point;
  }
}

std::string FloatingText(double value, int length, char exponentLetter) {
  if (value == 0) return " 0";
  std::string text(1, std::signbit(value) ? '-' : ' ');
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) {
    // A stored value is never one of these (storing raises failure 6), but a
    // text must still come out.
    return text + (std::isnan(magnitude) ? "NAN" : "INF");
  }

  ExactDecimal exact = ExpandExactly(magnitude);
  std::string digits = exact.digits.substr(0, 17);
  digits.resize(17, '0');
  int point = exact.point;
  RoundAtDigit(digits, 16, point);
  RoundAtDigit(digits, static_cast<std::size_t>(length), point);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int count = static_cast<int>(digits.size());

  if (point <= length && count - point <= length) {
    if (point <= 0) {
      text += '.';
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    } else if (point < count) {
      text.append(digits, 0, static_cast<std::size_t>(point));
      text += '.';
      text.append(digits, static_cast<std::size_t>(point));
    } else {
      text += digits;
      text.append(static_cast<std::size_t>(point - count), '0');
    }
    return text;
  }

  text += digits[0];
  if (count > 1) {
    text += '.';
    text.append(digits, 1);
  }
  const int power = point - 1;
  text += exponentLetter;
  text += power < 0 ? '-' : '+';
  const int powerMagnitude = power < 0 ? -power : power;
  if (powerMagnitude < 10) text += '0';
  text += std::to_string(powerMagnitude);
  return text;
}

// ---------------------------------------------------------------------------
// Reading a number.

bool IsIgnoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int RadixDigit(char c, int radix) {
  int digit = radix;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  return digit < radix ? digit : -1;
}

bool IsWhole(double value, double low, double high) {
  return value >= low && value <= high && std::floor(value) == value;
}

struct ScannedNumber {
  double value = 0;
  std::size_t end = 0;              // index of the first character after the number
  std::int64_t fractionDigits = 0;  // digits written after the point
  bool hasExponent = false;
  bool hasDigit = false;  // a text without any digit reads as 0 whatever follows
};

// The digits after an ampersand. A value past 32 bits cannot be held by any
// of the board's integer kinds, so it is an overflow rather than a silently
// truncated number. 0 or the failure number.
int ScanRadix(std::string_view text, std::size_t i, ScannedNumber& number) {
  int radix = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  std::uint64_t value = 0;
  bool hasDigit = false;
  for (int digit; i < text.size() && (digit = RadixDigit(text[i], radix)) >= 0; ++i) {
    hasDigit = true;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return kOverflow;
  }
  // Two's complement: up to FFFF as 16 bits, beyond as 32 bits.
  std::int64_t whole = static_cast<std::int64_t>(value);
  if (value <= 0xFFFF) {
    if (whole >= 0x8000) whole -= 0x10000;
  } else if (whole >= 0x80000000LL) {
    whole -= 0x100000000LL;
  }
  number = ScannedNumber();
  number.value = static_cast<double>(whole);
  number.end = i;
  number.hasDigit = hasDigit;
  return 0;
}

// A decimal number's digits, point and exponent, read exactly: its value is
// significand * 10^(shift + exponent).
struct DecimalParts {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t shift = 0;
  std::int64_t exponent = 0;
};

class DecimalScanner {
 public:
  DecimalScanner(std::string_view text, std::size_t i, ScannedNumber& number)
      : text_(text), i_(i), number_(number) {}

  DecimalParts scan() {
    DecimalParts parts;
    skipIgnored();
    if (at('+') || at('-')) parts.negative = text_[i_++] == '-';
    scanDigits(parts);
    if (at('E') || at('e') || at('D') || at('d')) scanExponent(parts);
    number_.end = i_;
    return parts;
  }

 private:
  bool at(char c) const { return i_ < text_.size() && text_[i_] == c; }
  void skipIgnored() {
    while (i_ < text_.size() && IsIgnoredInNumber(text_[i_])) ++i_;
  }

  void scanDigits(DecimalParts& parts) {
    // Up to 19 digits fit an unsigned 64-bit integer exactly.
    constexpr int kExactDigits = 19;
    int significant = 0;
    bool seenPoint = false;
    for (skipIgnored(); i_ < text_.size(); skipIgnored()) {
      const char c = text_[i_];
      if (c == '.' && !seenPoint) {
        seenPoint = true;
      } else if (IsDigit(c)) {
        number_.hasDigit = true;
        if (seenPoint) ++number_.fractionDigits;
        if (significant == 0 && c == '0') {
          if (seenPoint) --parts.shift;
        } else if (significant < kExactDigits) {
          parts.significand = parts.significand * 10 + static_cast<std::uint64_t>(c - '0');
          ++significant;
          if (seenPoint) --parts.shift;
        } else if (!seenPoint) {
          ++parts.shift;
        }
      } else {
        break;
      }
      ++i_;
    }
  }

  void scanExponent(DecimalParts& parts) {
    number_.hasExponent = true;
    ++i_;
    skipIgnored();
    bool negative = false;
    if (at('+') || at('-')) negative = text_[i_++] == '-';
    for (skipIgnored(); i_ < text_.size() && IsDigit(text_[i_]); skipIgnored()) {
      number_.hasDigit = true;
      parts.exponent = std::min<std::int64_t>(parts.exponent * 10 + (text_[i_++] - '0'), 32767);
    }
    if (negative) parts.exponent = -parts.exponent;
  }

  std::string_view text_;
  std::size_t i_;
  ScannedNumber& number_;
};

// The double nearest to the parts, or kOverflow past the double range.
int DecimalValue(const DecimalParts& parts, double& value) {
  value = 0;
  if (parts.significand == 0) return 0;
  // Past these bounds every significand overflows or rounds to zero anyway;
  // the clamp keeps the text below short.
  const std::int64_t scale = std::clamp<std::int64_t>(parts.shift + parts.exponent, -346, 314);
  char canonical[48];
  char* end = std::to_chars(canonical, canonical + 24, parts.significand).ptr;
  *end++ = 'e';
  end = std::to_chars(end, canonical + sizeof canonical - 1, scale).ptr;
  *end = '\0';
  // No decimal point in the text, so the locale cannot change its reading;
  // strtod rounds correctly and gives a denormal or zero on underflow.
  const double magnitude = std::strtod(canonical, nullptr);
  if (std::isinf(magnitude)) return kOverflow;
  value = parts.negative ? -magnitude : magnitude;
  if (value == 0) value = 0;  // no negative zero from underflow
  return 0;
}

int ScanDecimal(std::string_view text, std::size_t i, ScannedNumber& number) {
  number = ScannedNumber();
  const DecimalParts parts = DecimalScanner(text, i, number).scan();
  return DecimalValue(parts, number.value);
}

bool FitsSuffix(const ScannedNumber& number, char suffix) {
  switch (suffix) {
    case '%':
      return IsWhole(number.value, -32768.0, 32767.0);
    case '&':
      return IsWhole(number.value, -2147483648.0, 2147483647.0);
    case '@':
      return number.fractionDigits <= 4 && !number.hasExponent;
    default:
      return true;
  }
}

}  // namespace

std::string NumberText(float value) { return FloatingText(value, 7, 'E'); }

std::string NumberText(double value) { return FloatingText(value, 15, 'D'); }

std::string NumberText(std::int16_t value) { return NumberText(std::int32_t{value}); }

std::string NumberText(std::int32_t value) {
  const std::int64_t wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  return text;
}

int TryParseNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;

  ScannedNumber number;
  const int failure = i < text.size() && text[i] == '&' ? ScanRadix(text, i + 1, number)
                                                        : ScanDecimal(text, i, number);
  value = 0;
  if (failure != 0) return failure;
  if (number.end < text.size() && number.hasDigit && !FitsSuffix(number, text[number.end])) {
    return kTypeMismatch;
  }
  value = number.value;
  return 0;
}

double ParseNumber(std::string_view text) {
  double value = 0;
  if (const int failure = TryParseNumber(text, value)) throw Failure(failure);
  return value;
}

float ToSingle(long double value) {
  // Halfway between the largest single and 2^128: from here on the nearest
  // single would be infinity.
  constexpr long double kSingleLimit = 0x1.ffffffp127L;
  if (!(std::fabs(value) < kSingleLimit)) throw Failure(kOverflow);
  return static_cast<float>(value);
}

namespace {

// Ties go to the even neighbour whatever the rounding mode is, and the range
// is checked before any conversion so a huge value cannot reach one.
std::int64_t NearestEven(long double value, long double low, long double high) {
  if (!(value >= low && value < high)) throw Failure(kOverflow);
  const long double floor = std::floor(value);
  const long double fraction = value - floor;  // exact: the low bits of value
  auto whole = static_cast<std::int64_t>(floor);
  if (fraction > 0.5L || (fraction == 0.5L && (whole & 1) != 0)) ++whole;
  return whole;
}

}  // namespace

std::int16_t RoundToInt(long double value) {
  // -32768.5 ties to -32768, inside; 32767.5 ties to 32768, outside.
  return static_cast<std::int16_t>(NearestEven(value, -32768.5L, 32767.5L));
}

std::int32_t RoundToLong(long double value) {
  return static_cast<std::int32_t>(NearestEven(value, -2147483648.5L, 2147483647.5L));
}

long double FloorOf(long double value) { return std::floor(value); }

std::int32_t RemainderOf(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) throw Failure(kDivisionByZero);
  // Widened so that the lowest value divided by -1 is defined.
  return static_cast<std::int32_t>(std::int64_t{dividend} % std::int64_t{divisor});
}

}  // namespace kestramo
