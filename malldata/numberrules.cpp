#include "malldata/numberrules.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace malldata {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a whole part, written plainly ("1295") or in groups of three ("1,295"); the
// digits without separators, or nothing when the separators are not between groups of three.
std::optional<std::string> WholeDigits(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return std::string(text);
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
  if (group != 3) return std::nullopt;
  return digits;
}

}  // namespace

std::optional<double> ReadOwnersNumber(std::string_view answer) {
  const std::string text = platform::Trim(answer);
  if (text.empty()) return 0.0;
  size_t i = 0;
  std::string plain;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  if (i < text.size() && text[i] == '$') ++i;
  const size_t wholeStart = i;
  while (i < text.size() && (IsDigit(text[i]) || text[i] == ',')) ++i;
  const std::optional<std::string> whole =
      WholeDigits(std::string_view(text).substr(wholeStart, i - wholeStart));
  if (!whole) return std::nullopt;
  plain += *whole;
  size_t digits = whole->size();
  if (i < text.size() && text[i] == '.') {
    plain += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      plain += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    plain += 'e';  // BASIC writes a double's exponent with D
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      plain += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Out of a double's range ("1e999") is a number, only never one in range.
  if (error == std::errc::result_out_of_range) return plain[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

NumberReading ReadNumberAgainst(std::string_view answer, const NumberRule& rule) {
  const std::optional<double> value = ReadOwnersNumber(answer);
  if (!value) {
    return NumberReading{std::nullopt, "Not a number. " + std::string(rule.askAgain)};
  }
  const bool inRange = *value >= rule.lowest && *value <= rule.highest;
  if (!inRange || (rule.whole && std::floor(*value) != *value)) {
    return NumberReading{std::nullopt, std::string(rule.askAgain)};
  }
  // -0 typed is 0.
  return NumberReading{*value == 0 ? 0.0 : *value, ""};
}

}  // namespace malldata
