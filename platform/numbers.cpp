#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/text.h"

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

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a whole part written in groups of three ("1,295"), without the commas; nothing
// when a comma is not between groups of three.
std::optional<std::string> GroupedDigits(std::string_view text) {
  std::string digits;
  size_t group = 0;
  bool first = true;
  for (char c : text) {
    if (c == ',') {
      if ((first && (group == 0 || group > 3)) || (!first && group != 3)) return std::nullopt;
      first = false;
      group = 0;
      continue;
    }
    digits += c;
    ++group;
  }
  if (!first && group != 3) return std::nullopt;
  return digits;
}

}  // namespace

std::optional<double> ReadTypedNumber(std::string_view answer, TypedNumberForms forms) {
  const std::string text = Trim(answer);
  if (text.empty()) return 0.0;
  // The form is checked first: from_chars alone would take "8" out of "8%".
  size_t i = 0;
  std::string plain;  // what from_chars reads: no plus sign, dollar sign or commas
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  if (forms.dollarSign && i < text.size() && text[i] == '$') ++i;
  const size_t wholeStart = i;
  while (i < text.size() && (IsDigit(text[i]) || (forms.thousands && text[i] == ','))) ++i;
  const std::optional<std::string> whole =
      GroupedDigits(std::string_view(text).substr(wholeStart, i - wholeStart));
  if (!whole) return std::nullopt;
  plain += *whole;
  size_t digits = whole->size();
  if (i < text.size() && text[i] == '.') {
    plain += text[i++];
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) plain += text[i];
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    plain += 'e';  // BASIC writes a double's exponent with D
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) plain += text[i];
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

}  // namespace platform
