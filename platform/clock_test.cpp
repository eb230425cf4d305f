#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TestClockTest, WaitsMoveTheClockAcrossMidnightAndMonthEnds) {
  TestClock clock(DateTime{1996, 2, 28, 23, 59, 59, 50});
  clock.Wait({}, 500);
  DateTime t = clock.Now();
  EXPECT_EQ(t.year, 1996);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);  // 1996 is a leap year
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 0);
  clock.AdvanceSeconds(86400);
  t = clock.Now();
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(clock.waitedMilliseconds(), 500);
}

TEST(TestClockTest, SecondsOfDay) {
  EXPECT_EQ(SecondsOfDay(DateTime{2000, 1, 1, 13, 2, 3, 99}), 13 * 3600 + 2 * 60 + 3);
}

}  // namespace
}  // namespace platform
