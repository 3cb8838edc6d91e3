// The board's number rules: the text form of a number, the reading of a
// number from a text, and the roundings used for positions, lengths, colours
// and table indexes. Stored values are float; working expressions are long
// double (64-bit significand on this platform). Pure functions.
#ifndef KESTRAMO_TEXT_NUMBERS_H_
#define KESTRAMO_TEXT_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kestramo {

// Sign position (blank or "-") followed by up to 7 (float) or 15 (double)
// significant digits, in fixed or exponent form (E for float, D for double).
std::string NumberText(float value);
std::string NumberText(double value);
std::string NumberText(std::int16_t value);
std::string NumberText(std::int32_t value);

// Reads the leading number of a text; 0 when there is none.
// Throws Failure 6 beyond the double range, 13 on a suffix mismatch.
double ParseNumber(std::string_view text);
// The same reading for a caller that keeps the failure for later: 0 with
// the number in value, or the failure number (6 or 13) with value 0.
int TryParseNumber(std::string_view text, double& value);

// Stores a working value into a single, nearest with ties to even.
// Throws Failure 6 beyond the single range or for a NaN.
float ToSingle(long double value);

// Nearest integer, ties to even. Throws Failure 6 outside the 16/32-bit range.
std::int16_t RoundToInt(long double value);
std::int32_t RoundToLong(long double value);

long double FloorOf(long double value);

// a - b * trunc(a / b); the result takes the sign of a.
std::int32_t RemainderOf(std::int32_t dividend, std::int32_t divisor);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_NUMBERS_H_
