#include "offline/toolkit/wait.h"

#include <limits>

#include "offline/toolkit/screen_testing.h"
#include "platform/clock.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

struct WaitCase {
  const char* name;
  platform::DateTime start;
  float seconds;
  int expectedMs;
};

TEST(WaitTest, WaitsTheDurationAlsoAcrossMidnight) {
  const WaitCase cases[] = {
      {"a fifth of a second", {1995, 6, 15, 12, 0, 0, 0}, 0.2f, 200},
      {"just before midnight", {1995, 6, 15, 23, 59, 59, 90}, 0.2f, 200},
      {"four seconds", {1995, 6, 15, 8, 0, 0, 0}, 4.0f, 4000},
      {"zero becomes one second", {1995, 6, 15, 8, 0, 0, 0}, 0.0f, 1000},
      {"negative becomes one second", {1995, 6, 15, 8, 0, 0, 0}, -3.0f, 1000},
      {"over a day becomes one second", {1995, 6, 15, 8, 0, 0, 0}, 90000.0f, 1000},
      {"not a number becomes one second",
       {1995, 6, 15, 8, 0, 0, 0},
       std::numeric_limits<float>::quiet_NaN(),
       1000},
  };
  for (const WaitCase& c : cases) {
    platform::TestClock clock(c.start);
    platform::TestTextScreen screen(clock);
    int status = 99;
    WAIT(screen, c.seconds, status);
    EXPECT_EQ(status, 0) << c.name;
    // Sleeps in ticks (never spins) and stops within a hundredth of the end.
    EXPECT_GE(clock.waitedMilliseconds(), c.expectedMs) << c.name;
    EXPECT_LE(clock.waitedMilliseconds(), c.expectedMs + 10) << c.name;
  }
}

TEST(WaitTest, EscapeCutsItShortAndOtherKeysAreDropped) {
  platform::TestClock clock;
  platform::TestTextScreen screen(clock);
  screen.PushText("ab");
  screen.PushKey(platform::keys::kDown);
  screen.PushKey(platform::keys::kEscape);
  screen.PushKey("z");
  int status = 0;
  WAIT(screen, 10.0f, status);
  EXPECT_EQ(status, -1);
  EXPECT_LT(clock.waitedMilliseconds(), 1000);
  EXPECT_EQ(screen.InKey(), "z");  // nothing after the Escape was taken
}

}  // namespace
}  // namespace toolkit
