// What other programs do while postrel runs, and a run killed between its stages.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"

namespace postrel {
namespace {

using namespace postrel::testing;

std::string Order(const std::string& business) {
  return "\x01\r\n---- NEW ORDER ----\r\nBusiness: " + business + "\r\n";
}

class DuringRunTest : public PostrelRunTest {
 protected:
  DuringRunTest() {
    // Enough stores that the mall directory is a folder whose listing is kept.
    for (int i = 1; i <= 12; ++i) bbs.AddStore("H" + std::to_string(i), kHere);
  }

  // The text every message attaches.
  std::string Attached() const {
    std::string text;
    for (const TestBbs::Message& message : bbs.Messages()) text += ReadFile(message.header.subject);
    return text;
  }
};

TEST_F(DuringRunTest, AFileTheDoorMakesMeanwhileIsNeitherMissedNextRunNorOverwritten) {
  bbs.AddStore("HOME1", kHere);
  bbs.AddStore("FAR1", kNorth);
  bbs.AddStore("FAR2", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), Order("FAR1"));
  WriteFile(bbs.inbound + "/HOME1.ORD", Order("received for HOME1"));
  ScreenWithAction screen;
  // Long after postrel listed the mall directory: a first order of FAR2, and a first order of
  // HOME1 just as postrel is about to append the received one, each in a case of its own.
  screen.At("Sending FAR1.ORD", 1,
            [&] { WriteFile(bbs.MallFile("far2.ord"), Order("door, FAR2")); });
  screen.At("Appending HOME1.ORD", 1,
            [&] { WriteFile(bbs.MallFile("home1.ord"), Order("door, HOME1")); });

  RunOutcome first = RunPostrel(bbs.mall, clock, screen, settings);
  ASSERT_EQ(first.exitStatus, 0) << ::testing::PrintToString(first.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("home1.ord")), Order("door, HOME1") + Order("received for HOME1"))
      << "appended to the file the door made, after its order";
  EXPECT_FALSE(Exists(bbs.MallFile("HOME1.ORD"))) << "no second file of another case";
  EXPECT_EQ(ReadFile(bbs.MallFile("far2.ord")), Order("door, FAR2"));
  EXPECT_EQ(Attached(), Order("FAR1"));

  RecordingScreen quiet;
  RunOutcome second = RunPostrel(bbs.mall, clock, quiet, settings);
  ASSERT_EQ(second.exitStatus, 0) << ::testing::PrintToString(second.errors);
  EXPECT_EQ(Attached(), Order("FAR1") + Order("door, FAR2")) << "sent by the next run";
  EXPECT_EQ(ReadFile(bbs.MallFile("far2.ord")), "");
}

// A run killed at the `nth` line holding `text`.
struct KillPoint {
  const char* name;
  const char* text;
  int nth;
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class KilledRunTest : public DuringRunTest, public ::testing::WithParamInterface<KillPoint> {
 protected:
  static constexpr int kStores = 3;

  void SetUp() override {
    for (int i = 1; i <= kStores; ++i) {
      const std::string far = "FAR" + std::to_string(i), home = "HOME" + std::to_string(i);
      bbs.AddStore(far, kNorth);
      bbs.AddStore(home, kHere);
      WriteFile(bbs.MallFile(far + ".ORD"), Order(far));
      WriteFile(bbs.MallFile(home + ".ORD"), Order("local for " + home));
      WriteFile(bbs.inbound + "/" + home + ".ORD", Order("received for " + home));
    }
  }

  // The text of the spooled files the list of the batch being sent names: a run stopped before
  // their messages were written leaves them there, for the next run to take back.
  std::string BeingSent() const {
    std::string text;
    const std::string list = ReadFile(bbs.MallFile("SPOOL/SENDING.LST"));
    for (size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = list.substr(at, end - at);
      std::replace(line.begin(), line.end(), '\\', '/');
      text += ReadFile(bbs.MallFile("SPOOL/" + line));
    }
    return text;
  }

  // Every order is where it goes on from: an outgoing one still in its local file, in a spooled
  // copy a message attaches or in a spooled file of the batch being sent, a received one in the
  // inbound folder or its store's file.
  void ExpectNoOrderLost(const std::string& when) const {
    const std::string attached = Attached() + BeingSent();
    for (int i = 1; i <= kStores; ++i) {
      const std::string far = "FAR" + std::to_string(i), home = "HOME" + std::to_string(i);
      EXPECT_TRUE(ReadFile(bbs.MallFile(far + ".ORD")) == Order(far) ||
                  attached.find(Order(far)) != std::string::npos)
          << far << " " << when;
      const std::string received = Order("received for " + home);
      const std::string local = ReadFile(bbs.MallFile(home + ".ORD"));
      EXPECT_EQ(local.rfind(Order("local for " + home), 0), 0u) << home << " " << when;
      EXPECT_TRUE(ReadFile(bbs.inbound + "/" + home + ".ORD") == received ||
                  local.find(received) != std::string::npos)
          << home << " " << when;
    }
  }
};

TEST_P(KilledRunTest, NoOrderIsLostAndTheNextRunGoesOn) {
  const KillPoint& point = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScreenWithAction screen;
    screen.At(point.text, point.nth, [] { ::raise(SIGKILL); });
    RunPostrel(bbs.mall, clock, screen, settings);
    ::_exit(100);  // the kill point was never reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  ExpectNoOrderLost("after the killed run");

  RecordingScreen screen;
  RunOutcome next = RunPostrel(bbs.mall, clock, screen, settings);
  ASSERT_EQ(next.exitStatus, 0) << ::testing::PrintToString(next.errors);
  ExpectNoOrderLost("after the next run");
  EXPECT_EQ(BeingSent(), "") << "the next run sends what the stopped one left";
  const std::string attached = Attached();
  for (int i = 1; i <= kStores; ++i) {
    const std::string far = Order("FAR" + std::to_string(i));
    const size_t first = attached.find(far);
    EXPECT_TRUE(first != std::string::npos && attached.find(far, first + 1) == std::string::npos)
        << "FAR" << i << " attached once";
  }
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
  for (int i = 1; i <= kStores; ++i) {
    const std::string home = "HOME" + std::to_string(i);
    EXPECT_NE(ReadFile(bbs.MallFile(home + ".ORD")).find(Order("received for " + home)),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, KilledRunTest,
    ::testing::Values(KillPoint{"before_any_copy", "for *.ORD Orders", 1},
                      KillPoint{"after_the_first_message", "Writing NetMsg", 1},
                      KillPoint{"after_every_message_before_the_files_are_emptied", "Sending FAR",
                                3},
                      KillPoint{"after_the_files_are_emptied", "for Incoming Orders", 1},
                      KillPoint{"between_appending_and_deleting_received_files", "Appending", 2},
                      KillPoint{"at_the_end", "DONE!", 1}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postrel
