#include "malldata/numberrules.h"

#include <cmath>

#include "platform/numbers.h"

namespace malldata {

std::optional<double> ReadOwnersNumber(std::string_view answer) {
  return platform::ReadTypedNumber(answer, {.dollarSign = true, .thousands = true});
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
