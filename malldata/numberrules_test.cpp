// The owner's number answers: money written as owners write it, and every kind of number held
// to its range.
#include "malldata/numberrules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace malldata {
namespace {

TEST(NumberRulesTest, AnswersAreReadAsTheOwnerMeantThem) {
  struct Case {
    const char* answer;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"19.95", 19.95},
      {"$19.95", 19.95},
      {" $19.95 ", 19.95},
      {"1,295.00", 1295},
      {"$1,295", 1295},
      {"12,345,678", 12345678},
      {"", 0},
      {"  ", 0},
      {"+8", 8},
      {"-3", -3},
      {".5", .5},
      {"5.", 5},
      {"1E3", 1000},
      {"1D3", 1000},
      {"9999999999", 9999999999.0},
      {"abc", std::nullopt},
      {"8%", std::nullopt},
      {"1,5", std::nullopt},
      {",5", std::nullopt},
      {"1,2345", std::nullopt},
      {"12,34,567", std::nullopt},
      {"1,295,", std::nullopt},
      {"$", std::nullopt},
      {"19.95$", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12abc", std::nullopt},
      {"1E", std::nullopt},
      {"--1", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> value = ReadOwnersNumber(c.answer);
    EXPECT_EQ(value.has_value(), c.value.has_value()) << c.answer;
    if (value && c.value) {
      EXPECT_EQ(*value, *c.value) << c.answer;
    }
  }
}

TEST(NumberRulesTest, EachKindOfNumberKeepsToItsRange) {
  struct Case {
    const char* answer;
    const NumberRule* rule;
    std::optional<double> value;  // nothing: asked again
  };
  const Case cases[] = {
      {"$19.95", &kPriceRule, 19.95},
      {"999,999.99", &kPriceRule, 999999.99},
      {"1000000", &kPriceRule, std::nullopt},
      {"-1", &kPriceRule, std::nullopt},
      {"2.6E+180", &kPriceRule, std::nullopt},
      {"1e999", &kPriceRule, std::nullopt},
      {"-0", &kPriceRule, 0},
      {"32767", &kWeightRule, 32767},
      {"32768", &kWeightRule, std::nullopt},
      {"-5", &kWeightRule, std::nullopt},
      {"2.5", &kWeightRule, 2.5},  // stored rounded to whole ounces
      {"32767.6", &kWeightRule, std::nullopt},
      {"9999999999", &kInventoryRule, 9999999999.0},
      {"10000000000", &kInventoryRule, std::nullopt},
      {"1.5", &kInventoryRule, std::nullopt},
      {"30", &kSaleDaysRule, 30},
      {"-30", &kSaleDaysRule, std::nullopt},
      {"8", &kTaxRateRule, 8},
      {"7.25", &kTaxRateRule, 7.25},
      {"99999", &kTaxRateRule, std::nullopt},
      {"1e308", &kTaxRateRule, std::nullopt},
      {"4.50", &kChargeRule, 4.5},
      {"10000", &kChargeRule, std::nullopt},
  };
  for (const Case& c : cases) {
    const NumberReading reading = ReadNumberAgainst(c.answer, *c.rule);
    EXPECT_EQ(reading.value.has_value(), c.value.has_value()) << c.answer;
    if (reading.value && c.value) {
      EXPECT_EQ(*reading.value, *c.value) << c.answer;
      EXPECT_FALSE(std::signbit(*reading.value)) << c.answer;
      EXPECT_EQ(reading.problem, "") << c.answer;
    } else {
      EXPECT_NE(reading.problem.find(c.rule->askAgain), std::string::npos) << c.answer;
    }
  }
  EXPECT_EQ(ReadNumberAgainst("abc", kPriceRule).problem.find("Not a number."), 0u);
}

}  // namespace
}  // namespace malldata
