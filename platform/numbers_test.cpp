#include "platform/numbers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NumberTextTest, WritesNumbersAsEveryProgramShowsThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {-0.0, " 0"},
      {0.5, " .5"},
      {39.9, " 39.9"},
      {-2, "-2"},
      {-0.25, "-.25"},
      {9999999999.0, " 9999999999"},
      {9999999999.0 - 3, " 9999999996"},
      {26, " 26"},
      {0.75, " .75"},
      {0.25 * 16, " 4"},
      {0.1 + 0.2, " .3"},  // 15 significant digits hide the binary rest
      {123456789012345.0, " 123456789012345"},
      {1234567890123456789.0, " 1234567890123460000"},
      {1.5e22, " 1.5E+22"},
      // The plain decimal form reaches down to 1E-20, so 1E-07 is written without exponent.
      {1e-7, " .0000001"},
      {-1e-7, "-.0000001"},
      {1e-25, " 1E-25"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(TextValueTest, ReadsLeadingNumberAndIgnoresTheRest) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"   12", 12},
      {" 3.5", 3.5},
      {"-2", -2},
      {"+7", 7},
      {" .75", 0.75},
      {"1.2.3", 1.2},
      {"12abc", 12},
      {"- 5", 0},
      {".", 0},
      {" 2 ", 2},
      {"0", 0},
      {"1E3", 1},
      {"\t5", 0},
      // Decimals are read (the door's configuration once stopped at the point), with every digit
      // (it once stopped after six) and converted exactly (digit by digit sums were off by a bit).
      {"2.7", 2.7},
      {"-1.5x", -1.5},
      {"1234567", 1234567},
      {"39.9", 39.9},
      {"0.3", 0.3},
      {"1.15", 1.15},
      {"00012", 12},
      {"-", 0},
      {"+.", 0},
      {"  -.5", -0.5},
      {"5-3", 5},
      {"1,000", 1},
      {"12 34", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(textValue(c.text), c.value) << c.text;
}

TEST(RoundHalfEvenTest, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    double value;
    int expected;
  } cases[] = {
      {2.5, 2},   {3.5, 4},    {-2.5, -2},       {-3.5, -4},         {0.5, 0},
      {1.5, 2},   {19.95, 20}, {25.5, 26},       {2.08, 2},          {35.5, 36},
      {37.5, 38}, {-0.4, 0},   {32767.4, 32767}, {-32768.5, -32768}, {32766.5, 32766},
  };
  for (const Case& c : cases) {
    Result<int16_t> r = roundHalfEven(c.value);
    ASSERT_TRUE(r.ok()) << c.value;
    EXPECT_EQ(*r, c.expected) << c.value;
  }
}

TEST(RoundHalfEvenTest, OutOfRangeIsAnOverflowFailure) {
  for (double v : {32767.5, 32768.0, -32768.6, 1e10, std::nan(""), HUGE_VAL}) {
    Result<int16_t> r = roundHalfEven(v);
    ASSERT_FALSE(r.ok()) << v;
    EXPECT_EQ(r.failure().code, failure::kOverflow);
  }
  // The totals variant holds what 16 bits cannot.
  EXPECT_EQ(*roundHalfEven32(32767.5), 32768);
  EXPECT_EQ(*roundHalfEven32(-2147483648.4), -2147483647 - 1);
  EXPECT_FALSE(roundHalfEven32(2147483647.5).ok());
}

}  // namespace
}  // namespace platform
