// Three BBSes on one machine joined by the real FidoNet programs: on each, CrashMail II scans the
// netmail postrel leaves and tosses what arrives, and a binkd daemon on 127.0.0.1 takes calls;
// a mailer poll is binkd run as a client. postrel runs between them as the sysop schedules it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "malldata/orderform.h"
#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/received.h"

namespace postrel {
namespace {

using namespace postrel::testing;

namespace fs = std::filesystem;

class FidoNetwork : public ::testing::Test {
 protected:
  FidoNetwork() : net(folder.path()) {}

  void SetUp() override {
    if (!FidoNet::Available()) GTEST_SKIP() << "binkd and crashmail are needed";
    const std::string problem = net.Start();
    ASSERT_EQ(problem, "");
  }
  void TearDown() override { net.Stop(); }

  TestBbs& Mall(int i) { return net.Mall(i); }
  std::string Name(int i) { return std::string(1, static_cast<char>('A' + i)); }

  // postrel as the sysop runs it; `problems` says whether it must report a failure.
  RunOutcome Postrel(int i, bool problems = false) {
    screen = RecordingScreen();  // the screen of this run alone
    RunOutcome outcome = net.Postrel(i, clock, screen);
    EXPECT_EQ(outcome.exitStatus, problems ? 1 : 0)
        << Name(i) << ": " << ::testing::PrintToString(outcome.errors);
    if (outcome.exitStatus == 0) {
      // A run that reports success has left no received order file or archive behind.
      for (const std::string& name : FilesBelow(Mall(i).inbound)) {
        EXPECT_FALSE(ReceivedAs(name, ".ORD") || ReceivedAs(name, ".ILL"))
            << Name(i) << " " << name;
      }
    }
    return outcome;
  }
  void CrashMail(int i, const char* what) {
    EXPECT_EQ(net.CrashMail(i, what), 0) << ReadFile(net.Root(i) + "/crashmail.out");
  }
  void Poll(int i) { EXPECT_EQ(net.Poll(i), 0) << ReadFile(net.Root(i) + "/poll.out"); }

  // The schedule of each side: postrel, tosser scan, mailer poll ...
  void Send(int i) {
    Postrel(i);
    CrashMail(i, "SCAN");
    Poll(i);
  }
  // ... and after the mailer has received: tosser toss, postrel.
  void Take(int i, bool problems = false) {
    CrashMail(i, "TOSS");
    Postrel(i, problems);
  }

  // CrashMail's copy of an attachment has the time of its scan, so postrel holds a store's next
  // orders back for a few seconds after it; the next run starts later.
  void SomeSecondsAfterTheLastScan() {
    std::this_thread::sleep_until(net.lastScan() + std::chrono::seconds(4));
  }

  std::string Order(const std::string& text) {
    return "\x01\r\n---- NEW ORDER ----\r\nBusiness: SHOPC\r\n" + text + "\r\n";
  }
  void PlaceOrder(int i, const std::string& code, const std::string& order) {
    ASSERT_TRUE(malldata::AppendTextLocked(DosPath(Mall(i).MallFile(code + ".ORD")), order));
  }

  // Nothing left in any inbound folder (the tosser's packets included), any spool folder, any
  // mailer's outbound or any tosser's folder of copies.
  void ExpectNothingLeft() {
    for (int i = 0; i < FidoNet::kBbsCount; ++i) {
      EXPECT_EQ(FilesBelow(Mall(i).inbound), std::vector<std::string>{}) << Name(i);
      EXPECT_EQ(FilesBelow(net.Insecure(i)), std::vector<std::string>{}) << Name(i);
      EXPECT_EQ(FilesBelow(Mall(i).MallFile("SPOOL")), std::vector<std::string>{}) << Name(i);
      EXPECT_EQ(FilesBelow(net.Packets(i)), std::vector<std::string>{}) << Name(i);
      std::vector<std::string> outbound = FilesBelow(net.Outbound(i));
      // binkd's note of how its last call to a BBS went.
      std::erase_if(outbound, [](const std::string& name) { return name.ends_with(".try"); });
      EXPECT_EQ(outbound, std::vector<std::string>{}) << Name(i);
    }
  }

  TempFolder folder;
  FidoNet net;
  platform::RealClock clock;
  RecordingScreen screen;
};

constexpr int A = 0, B = 1, C = 2;

TEST_F(FidoNetwork, OrdersReachTheStoresHomeOverThreeRunsAndAnUpdateReachesEveryBbsOnce) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  Mall(C).RequestUpdate("SHOPC");
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "the new store record of SHOPC");

  std::string expected;
  for (int run = 1; run <= 3; ++run) {
    if (run > 1) SomeSecondsAfterTheLastScan();
    const std::string order = Order("caller " + std::to_string(run) + " on A");
    PlaceOrder(A, "SHOPC", order);
    expected += order;
    Send(A);
    Send(C);  // the update, on the first run
    for (int i : {A, B}) Take(i);
    for (int i : {A, B}) Send(i);  // A and B pass the update to each other
    for (int i : {A, B}) Take(i);  // and stop there: they hold it already
    Take(C);
    EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), expected) << "run " << run;
    EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "") << "run " << run;
  }
  EXPECT_EQ(malldata::ReadStoreOrders(DosPath(Mall(C).MallFile("SHOPC.ORD")))->size(), 3u);
  for (int i : {A, B}) {
    for (const char* name : {"SHOPC.INF", "SHOPC.STR", "SHOPC.DPT"}) {
      EXPECT_EQ(ReadFile(Mall(i).MallFile(name)), ReadFile(Mall(C).MallFile(name)))
          << Name(i) << " " << name;
    }
  }
  // The update went out once from C and was never sent back.
  EXPECT_EQ(ReadFile(net.Root(C) + "/binkd.log").find(".ILL -> "), std::string::npos)
      << "C received an update archive";
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// A popular store: its home BBS runs postrel on a schedule while binkd takes calls at any time,
// so a second SHOPC.ORD arrives before postrel has taken the first (binkd stores it as
// "SHOPC.ORD.1"), from one BBS twice or from two BBSes, two of them the same size.
TEST_F(FidoNetwork, OrdersThatArriveBeforeTheHomeBbsRunsAreAllTaken) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("other caller on A");  // the same size
  const std::string third = Order("one caller on B");
  ASSERT_EQ(first.size(), second.size());
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  PlaceOrder(A, "SHOPC", second);
  // CrashMail's copy of the first orders has the time of its scan; a copy of these made within
  // the same two seconds would look like it to binkd, so they wait for a later run.
  Send(A);
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), second);
  SomeSecondsAfterTheLastScan();
  Send(A);
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "");
  PlaceOrder(B, "SHOPC", third);
  Send(B);
  std::vector<std::string> arrived = FilesBelow(Mall(C).inbound);
  EXPECT_EQ(std::count_if(arrived.begin(), arrived.end(),
                          [](const std::string& name) { return name.rfind("SHOPC.ORD", 0) == 0; }),
            3)
      << ::testing::PrintToString(arrived);
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second + third);
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// binkd's two ways of naming a second file of a name it holds, and the names C's inbound then has.
struct RenameStyle {
  bool extension;
  std::vector<std::string> received;
};

class InPlaceTossing : public FidoNetwork, public ::testing::WithParamInterface<RenameStyle> {
 protected:
  void SetUp() override {
    if (GetParam().extension) net.UseExtensionRenameStyle(C);
    FidoNetwork::SetUp();
  }
};

// A tosser that sends attachments from where they lie and kills the message: the spooled file
// is the mailer's until it is sent, a run of postrel meanwhile leaves it alone, and the store's
// next orders go out beside it, the same size in the same second.
TEST_P(InPlaceTossing, AttachmentsStayUntilTheMailerHasSentThem) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("other caller on A");
  ASSERT_EQ(first.size(), second.size());
  PlaceOrder(A, "SHOPC", first);
  Postrel(A);
  net.TossInPlace(A);
  PlaceOrder(A, "SHOPC", second);
  Postrel(A);
  net.TossInPlace(A);
  const std::vector<std::string> spooled = FilesBelow(Mall(A).MallFile("SPOOL"));
  EXPECT_EQ(spooled.size(), 2u) << ::testing::PrintToString(spooled);
  EXPECT_TRUE(Mall(A).Messages().empty());
  Postrel(A);  // a scheduled run before the mailer has called
  EXPECT_EQ(FilesBelow(Mall(A).MallFile("SPOOL")), spooled) << "the mailer's files";

  Poll(A);
  EXPECT_EQ(FilesBelow(Mall(C).inbound), GetParam().received);
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second);
  Postrel(A);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(BinkdRenameStyles, InPlaceTossing,
                         ::testing::Values(RenameStyle{false, {"SHOPC.ORD", "SHOPC.ORD.1"}},
                                           RenameStyle{true, {"SHOPC.OR0", "SHOPC.ORD"}}),
                         [](const ::testing::TestParamInfo<RenameStyle>& named) {
                           return named.param.extension ? "Extension" : "Postfix";
                         });

// CrashMail exports only messages above the high-water mark in its 1.msg. Once the sysop has
// purged the sent netmail, postrel's next message still goes above the mark.
TEST_F(FidoNetwork, OrdersGoOnAfterTheSysopPurgedSentNetmail) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("next caller on A");
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  Take(C);
  SomeSecondsAfterTheLastScan();
  Postrel(A);  // clears the spooled copies of the messages CrashMail has sent
  for (const TestBbs::Message& message : Mall(A).Messages()) {
    if (message.number != 1 && (message.header.attributes & attribute::kSent) != 0) {
      fs::remove(Mall(A).netmail + "/" + std::to_string(message.number) + ".msg");
    }
  }
  ASSERT_EQ(Mall(A).Messages().size(), 1u) << "1.msg, CrashMail's high-water mark";
  EXPECT_GE(Mall(A).Messages()[0].header.replyTo, 2);

  PlaceOrder(A, "SHOPC", second);
  Send(A);
  Take(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPC.ORD")), first + second);
  for (int i : {A, C}) Postrel(i);
  ExpectNothingLeft();
}

// An order file the home BBS cannot place yet (its sysop has not set the store up there) stays in
// the inbound folder and every run says so, until the store is there.
TEST_F(FidoNetwork, AReceivedOrderThatCannotBePlacedStaysAndNoRunCallsThatSuccess) {
  Mall(A).AddStore("SHOPN", Mall(C).address);
  const std::string order = Order("caller on A for a new store");
  PlaceOrder(A, "SHOPN", order);
  Send(A);
  Take(C, true);
  Postrel(C, true);
  EXPECT_EQ(ReadFile(Mall(C).inbound + "/SHOPN.ORD"), order);
  EXPECT_FALSE(screen.Contains("No Errors Detected"));
  Mall(C).AddStore("SHOPN", Mall(C).address);
  Postrel(C);
  EXPECT_EQ(ReadFile(Mall(C).MallFile("SHOPN.ORD")), order);
  for (int i : {A, C}) Postrel(i);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace postrel
