// The number helpers every program shares: the decimal text of a number, the value of a text and
// rounding half to even into 16 or 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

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

// The forms a typed number may take besides the plain one.
struct TypedNumberForms {
  bool dollarSign = false;  // "$19.95": a "$" after the sign
  bool thousands = false;   // "1,295.00": commas between groups of three digits of the whole part
};
// A number typed as an answer: blanks around it, an optional sign, digits with one decimal point
// and an exponent (E or D, "1E3", "2.5D-1"); the empty answer is 0. Anything else ("8%", "1,5",
// "12abc") and a number beyond a double's range ("1e999") is nothing.
std::optional<double> ReadTypedNumber(std::string_view answer, TypedNumberForms forms = {});

// Rounds to the nearest whole number, a half to the even one (2.5 -> 2, 3.5 -> 4), into 16 bits;
// a result outside -32768..32767 (or not a number) is failure 6 (Overflow).
Result<int16_t> roundHalfEven(double value);
// The same into 32 bits, for the order totals and the 32-bit drop-file fields.
Result<int32_t> roundHalfEven32(double value);

}  // namespace platform
