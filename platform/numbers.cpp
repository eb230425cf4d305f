#include "platform/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// Plain decimal form is used while the decimal exponent lies in this range.
constexpr int kSmallestPlainExponent = -20;
constexpr int kLargestPlainExponent = 20;

Result<double> RoundedWhole(double value) {
  if (!std::isfinite(value)) {
    return Failure{failure::kOverflow, "Overflow: not a finite number"};
  }
  double below = std::floor(value);
  double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// The rounded value when it fits `Int`, an overflow failure otherwise.
template <class Int>
Result<Int> RoundedInto(double value) {
  Result<double> whole = RoundedWhole(value);
  if (!whole) return whole.failure();
  if (*whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
      *whole > static_cast<double>(std::numeric_limits<Int>::max())) {
    return Failure{failure::kOverflow, "Overflow: " + numberText(value)};
  }
  return static_cast<Int>(*whole);
}

}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  if (value == 0) return " 0";

  // 15 significant digits: d.dddddddddddddde+XX
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string mantissa;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  if (exponent < kSmallestPlainExponent || exponent > kLargestPlainExponent) {
    text += mantissa[0];
    if (mantissa.size() > 1) text += "." + mantissa.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return text + exponentText;
  }
  if (exponent < 0) {
    return text + "." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  }
  size_t wholeDigits = static_cast<size_t>(exponent) + 1;
  if (mantissa.size() <= wholeDigits) {
    return text + mantissa + std::string(wholeDigits - mantissa.size(), '0');
  }
  return text + mantissa.substr(0, wholeDigits) + "." + mantissa.substr(wholeDigits);
}

double textValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  if (!digits) return 0;
  return std::strtod(number.c_str(), nullptr);
}

Result<int16_t> roundHalfEven(double value) { return RoundedInto<int16_t>(value); }

Result<int32_t> roundHalfEven32(double value) { return RoundedInto<int32_t>(value); }

}  // namespace platform
