/*
 * Checks which values the wait limit setting takes and refuses, then drives whole runs over a
 * temporary mall in which order files are made to look old. The first run spools fresh orders; the
 * test sets file times back, runs again and reads the problems and the exit status.
 */
#include "netmail/postrel/stranded.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"

namespace postrel {
namespace {

using namespace postrel::testing;
namespace fs = std::filesystem;

TEST(OrderWaitLimitSettingTest, AWholeNumberOfSecondsOrOfMinutesHoursOrDays) {
  const std::pair<const char*, int64_t> good[] = {
      {"", kDefaultOrderWaitLimit}, {"90", 90}, {"45s", 45}, {"30m", 1800}, {"36h", 36 * 3600},
      {"2d", 2 * 86400},            {"365d", 365 * 86400}};
  platform::Settings settings;
  for (const auto& [value, limit] : good) {
    settings.orderWaitLimit = value;
    Result<int64_t> read = OrderWaitLimitSetting(settings);
    ASSERT_TRUE(read) << value << ": " << read.failure().detail;
    EXPECT_EQ(*read, limit) << value;
  }
  // The edges are here: "366d" is one day over the largest limit, "9999999999" has more than nine
  // digits, "s" has a unit but no number, and " 5" shows that blanks are not trimmed.
  for (const char* value : {"0", "-5", "1w", "h", "s", "1.5h", "366d", " 5", "9999999999"}) {
    settings.orderWaitLimit = value;
    Result<int64_t> read = OrderWaitLimitSetting(settings);
    ASSERT_FALSE(read) << value;
    EXPECT_NE(read.failure().detail.find("STOREVIA_ORDER_WAIT_LIMIT"), std::string::npos);
  }
}

// Moves a file's time back.
void Age(const std::string& path, std::chrono::hours hours) {
  // A file's waiting time is counted from its modification time, so this stands in for hours of
  // real waiting.
  fs::last_write_time(path, fs::last_write_time(path) - hours);
}

using StrandedTest = PostrelRunTest;

TEST_F(StrandedTest, OrdersWaitingLongerThanTheLimitAreAProblemNamingStoreHomeAndSince) {
  bbs.AddStore("FAR1", kNorth);
  bbs.AddStore("FAR2", kNorth);
  settings.orderWaitLimit = "6h";
  settings.tosserCopies = folder.path() + "/packets";
  fs::create_directories(settings.tosserCopies);
  WriteFile(bbs.MallFile("FAR1.ORD"), "\x01\r\norder\r\n");
  WriteFile(bbs.MallFile("FAR2.ORD"), "\x01\r\norder\r\n");
  ASSERT_EQ(Run().exitStatus, 0) << "just sent";
  ASSERT_EQ(bbs.Messages().size(), 2u);
  // FAR1's message is still unsent seven hours later; the tosser's copy of an older FAR2 batch
  // has waited two days for the mailer.
  std::string spooled;
  // The attach's subject is the spooled file's path on disk, so it serves below to age the file
  // and to check that it is still there.
  for (const TestBbs::Message& message : bbs.Messages()) {
    if (message.header.subject.find("/FAR1.") != std::string::npos) spooled = message.header.subject;
  }
  ASSERT_FALSE(spooled.empty());
  Age(spooled, std::chrono::hours(7));
  const std::string copy = settings.tosserCopies + "/FAR2.1-374-14-00000001.ORD";
  WriteFile(copy, "\x01\r\nolder order\r\n");
  Age(copy, std::chrono::hours(48));
  // As old as the FAR2 copy but not named like an order file, so it must not add a third problem.
  WriteFile(settings.tosserCopies + "/00640010.PKT", "a packet, no orders");
  Age(settings.tosserCopies + "/00640010.PKT", std::chrono::hours(48));

  // A fresh screen, so that the check for "No Errors Detected" sees the second run alone.
  screen = RecordingScreen();
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  // One problem per store, in the order of the store codes, which is why FAR1 can be expected at
  // index 0.
  ASSERT_EQ(outcome.errors.size(), 2u) << ::testing::PrintToString(outcome.errors);
  EXPECT_NE(outcome.errors[0].find("orders of store FAR1 for 1:374/16.0 have waited since "),
            std::string::npos)
      << outcome.errors[0];
  EXPECT_NE(outcome.errors[0].find("the tosser has not taken its message yet"), std::string::npos)
      << outcome.errors[0];
  EXPECT_NE(outcome.errors[1].find("orders of store FAR2 for 1:374/16.0"), std::string::npos);
  // The count is 1 although FAR2 has a spooled file too: that one was sent moments ago and is
  // within the six hours.
  EXPECT_NE(outcome.errors[1].find("(1 file(s), the oldest " + copy + ")"), std::string::npos)
      << outcome.errors[1];
  EXPECT_NE(outcome.errors[1].find("the mailer has not sent the tosser's copy"),
            std::string::npos);
  EXPECT_FALSE(screen.Contains("No Errors Detected"));
  EXPECT_TRUE(Exists(spooled)) << "reported, never deleted";

  // With a longer limit they are not yet too old.
  settings.orderWaitLimit = "3d";
  // Three days are 72 hours, more than the 7 and 48 hours the two files have waited, so the same
  // files no longer make the run fail.
  EXPECT_EQ(Run().exitStatus, 0);
}

}  // namespace
}  // namespace postrel
