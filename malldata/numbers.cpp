#include "malldata/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace malldata {

namespace {

// Plain decimal form is used while the decimal exponent lies in this range.
constexpr int kSmallestPlainExponent = -20;
constexpr int kLargestPlainExponent = 20;

Result<double> RoundedWhole(double value) {
  if (!std::isfinite(value)) {
    return Failure{platform::failure::kOverflow, "Overflow: not a finite number"};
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
    return Failure{platform::failure::kOverflow, "Overflow: " + numberText(value)};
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

double DayNumber(int year, int month, int day) {
  int64_t a = (14 - month) / 12;
  int64_t y = static_cast<int64_t>(year) + 4800 - a;
  int64_t m = month + 12 * a - 3;
  int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return static_cast<double>(jdn);
}

double DayNumber(const CalendarDate& date) { return DayNumber(date.year, date.month, date.day); }

double DayNumber(const platform::DateTime& date) {
  return DayNumber(date.year, date.month, date.day);
}

CalendarDate DateOfDayNumber(double dayNumber) {
  // A sale date read from a product file can hold any double; dates stay within years 1..9999.
  const double first = DayNumber(1, 1, 1);
  const double last = DayNumber(9999, 12, 31);
  if (std::isnan(dayNumber)) dayNumber = first;
  dayNumber = std::clamp(std::floor(dayNumber), first, last);
  int64_t a = static_cast<int64_t>(dayNumber) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  date.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return date;
}

}  // namespace malldata
