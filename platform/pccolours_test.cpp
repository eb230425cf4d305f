#include "platform/pccolours.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PcColoursTest, AnsiNumbersSwapTheRedAndBlueSides) {
  struct Case {
    int pc;
    int ansi;
  };
  const Case cases[] = {
      {colour::kBlack, 0},     {colour::kBlue, 4},   {colour::kRed, 1},
      {colour::kCyan, 6},      {colour::kBrown, 3},  {colour::kLightGrey, 7},
      {colour::kLightBlue, 4}, {colour::kYellow, 3}, {colour::kWhite, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiColourOf(c.pc), c.ansi) << "PC colour " << c.pc;
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(PcColourOf(AnsiColourOf(pc)), pc) << "PC colour " << pc;
}

}  // namespace
}  // namespace platform
