// The number helpers every program shares: the decimal text of a number, the value of a text and
// rounding half to even into 16 or 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfs.h"

namespace platform {

// A leading blank for zero and positive values, "-" for negative ones; whole values without a
// point; fractions without a zero before the point and without trailing zeros (" .5", " 39.9",
// "-2", " 9999999999", " .0000001"). The value is first rounded to 15 significant digits.
// Values of 1E+21 and more or below 1E-20 (in magnitude) take the exponent form " 1.5E+22",
// "-1E-25", the exponent with its sign and at least two digits.
std::string numberText(double value);
// Leading blanks skipped, then an optional sign, digits and one decimal point up to the first
// other character; no digits (the empty text included) is 0. The digits read are converted
// exactly, so "39.9" is the same double as the literal 39.9.
double textValue(std::string_view text);

// Rounds to the nearest whole number, a half to the even one (2.5 -> 2, 3.5 -> 4), into 16 bits;
// a result outside -32768..32767 (or not a number) is failure 6 (Overflow).
Result<int16_t> roundHalfEven(double value);
// The same into 32 bits, for the order totals and the 32-bit drop-file fields.
Result<int32_t> roundHalfEven32(double value);

}  // namespace platform
