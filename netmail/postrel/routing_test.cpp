#include "netmail/postrel/routing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

const std::string kOrderA = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nA\r\n";
const std::string kOrderB = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nB\r\n";
const std::string kOrderC = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nC\r\n";

using RoutingTest = PostrelRunTest;

TEST_F(RoutingTest, OrdersOfStoresElsewhereLeaveThroughTheSpoolAndTheRestStays) {
  bbs.AddStore("HOME1", kHere);
  bbs.AddStore("FAR1", kNorth);
  bbs.AddStore("FAR2", kNorth);
  WriteFile(bbs.MallFile("HOME1.ORD"), kOrderA);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderB);
  WriteFile(bbs.MallFile("far2.ord"), kOrderC);
  std::string cart(132, 'c');
  WriteFile(bbs.MallFile("1.ORD"), cart);  // a caller's cart, no registry file
  WriteFile(bbs.MallFile("STRAY.ORD"), kOrderA);

  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME1.ORD")), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("1.ORD")), cart);
  EXPECT_EQ(ReadFile(bbs.MallFile("STRAY.ORD")), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "") << "left empty for the next orders";

  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 2u);
  // Each message attaches the spooled copy of one order file, in a folder of its own.
  const std::map<std::string, std::string> orders{{"FAR1.ORD", kOrderB}, {"far2.ord", kOrderC}};
  std::set<std::string> attached;
  for (const TestBbs::Message& message : messages) {
    EXPECT_EQ(message.header.destNode, 16);
    EXPECT_NE(message.text.find("\x01PID: Postrel v1.00 ferrin100\r\n"), std::string::npos);
    std::string prefix = bbs.mall + "/SPOOL/" + std::to_string(message.number) + "/";
    ASSERT_EQ(message.header.subject.substr(0, prefix.size()), prefix);
    std::string name = message.header.subject.substr(prefix.size());
    ASSERT_TRUE(orders.count(name)) << name;
    EXPECT_EQ(ReadFile(message.header.subject), orders.at(name));
    attached.insert(name);
  }
  EXPECT_EQ(attached.size(), 2u);
  EXPECT_EQ(messages[1].number, messages[0].number + 1);
  EXPECT_TRUE(screen.Contains("Sending FAR1.ORD 1:374/16.0"));
}

TEST_F(RoutingTest, ASpooledFileGoesOnceItsMessageIsMarkedSentAndNeverOnceItIsGone) {
  bbs.AddStore("FAR1", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderB);
  ASSERT_EQ(Run().exitStatus, 0);
  std::string spooled = bbs.MallFile("SPOOL/1/FAR1.ORD");
  ASSERT_EQ(ReadFile(spooled), kOrderB);

  // The sysop moves the mall directory path of MAIL.CFG meanwhile.
  std::string config = ReadFile(bbs.MallFile("MAIL.CFG"));
  std::string moved = config;
  moved.replace(moved.find(bbs.mall + "\r\n"), bbs.mall.size(), "C:\\MALL");
  WriteFile(bbs.MallFile("MAIL.CFG"), moved);
  // New orders while the first copy waits: a tosser that copies attachments by name would let
  // a second FAR1.ORD replace the first, so the new orders wait here for the next run.
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderC);
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_TRUE(Exists(spooled)) << "the mailer has not sent it yet";
  WriteFile(bbs.MallFile("MAIL.CFG"), config);
  EXPECT_EQ(bbs.Messages().size(), 1u);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), kOrderC);

  // The tosser exports the message: copies the file, marks the message Sent.
  std::string messagePath = bbs.netmail + "/1.msg";
  std::string bytes = ReadFile(messagePath);
  NetmailHeader header = *ParseHeader(bytes);
  header.attributes |= attribute::kSent;
  WriteFile(messagePath, SerializeHeader(header) + bytes.substr(kNetmailHeaderSize));
  // Its copy has the time of the scan: a copy of the new orders made within the same two
  // seconds would look the same to binkd, so they wait a moment longer.
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_FALSE(Exists(bbs.MallFile("SPOOL/1")));
  EXPECT_EQ(bbs.Messages().size(), 1u);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), kOrderC);
  // The scan was a while ago.
  std::filesystem::last_write_time(
      messagePath, std::filesystem::last_write_time(messagePath) - std::chrono::seconds(10));
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_EQ(bbs.Messages().size(), 2u);
  EXPECT_EQ(ReadFile(bbs.Messages()[1].header.subject), kOrderC) << "the waiting order alone";
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "");

  // A tosser that sends the file from where it lies and kills the message (hpt does): the file
  // is the mailer's now. It stays until the mailer has sent it, and the store's new orders go.
  const std::string inPlace = bbs.Messages()[1].header.subject;
  std::remove((bbs.netmail + "/" + std::to_string(bbs.Messages()[1].number) + ".msg").c_str());
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(inPlace), kOrderC) << "never deleted by postrel";
  ASSERT_EQ(bbs.Messages().size(), 2u);
  EXPECT_EQ(ReadFile(bbs.Messages()[1].header.subject), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "");

  // The mailer sends it and deletes it: its folder goes with the next run.
  std::remove(inPlace.c_str());
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(FilesBelow(bbs.MallFile("SPOOL")),
            (std::vector<std::string>{
                bbs.Messages()[1].header.subject.substr(bbs.MallFile("SPOOL/").size())}));
}

// binkd takes a file of the same name, size and time (to two seconds) for one it holds already
// and drops it, and the sender deletes its copy: spooled files of one store never share a time.
TEST_F(RoutingTest, SpooledFilesOfAStoreNeverShareATimeToTwoSeconds) {
  bbs.AddStore("FAR1", kNorth);
  std::vector<int64_t> times;
  for (int run = 0; run < 4; ++run) {
    WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);  // the same size in the same second
    ASSERT_EQ(Run().exitStatus, 0);
    // The tosser sends in place and kills the message, so nothing waits.
    for (const TestBbs::Message& message : bbs.Messages()) {
      times.push_back(*ModificationTime(DosPath(message.header.subject)));
      std::remove((bbs.netmail + "/" + std::to_string(message.number) + ".msg").c_str());
    }
  }
  ASSERT_EQ(times.size(), 4u);
  for (size_t i = 0; i < times.size(); ++i) {
    for (size_t j = i + 1; j < times.size(); ++j) {
      EXPECT_NE(times[i] / 2, times[j] / 2) << i << " and " << j;
      EXPECT_LE(times[i] - times[j], 4 * 3600) << "an hour back for each one on its way";
    }
  }
}

TEST_F(RoutingTest, AnOrderFileWhoseRegistryCannotRouteItStaysAndIsReported) {
  WriteFile(bbs.MallFile("SHORT.INF"), "1\r\n374\r\n");
  WriteFile(bbs.MallFile("SHORT.ORD"), kOrderA);
  bbs.AddStore("BADADDR", Address("1", "99999", "16", "0"));
  WriteFile(bbs.MallFile("BADADDR.ORD"), kOrderB);
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.errors.size(), 2u) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("SHORT.ORD")), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("BADADDR.ORD")), kOrderB);
  EXPECT_TRUE(bbs.Messages().empty());
}

TEST_F(RoutingTest, ReceivedOrdersAreAppendedWholeAfterTheLocalOnes) {
  bbs.AddStore("SHOP1", kHere);
  bbs.AddStore("SHOP2", kHere);
  WriteFile(bbs.MallFile("SHOP1.ORD"), kOrderA);
  // Received with bare LF line ends: appended with CR LF.
  std::string received = kOrderB + kOrderC;
  std::string lf;
  for (char c : received) {
    if (c != '\r') lf += c;
  }
  WriteFile(bbs.inbound + "/SHOP1.ORD", lf);
  WriteFile(bbs.inbound + "/shop2.ord", kOrderB);
  WriteFile(bbs.inbound + "/UNKNOWN.ORD", kOrderC);

  RunOutcome outcome = Run();
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP1.ORD")), kOrderA + kOrderB + kOrderC);
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP2.ORD")), kOrderB) << "created when missing";
  EXPECT_FALSE(Exists(bbs.inbound + "/SHOP1.ORD"));
  EXPECT_FALSE(Exists(bbs.inbound + "/shop2.ord"));
  EXPECT_EQ(ReadFile(bbs.inbound + "/UNKNOWN.ORD"), kOrderC) << "no such store: kept";
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_TRUE(screen.Contains("Appending SHOP1.ORD"));
}

}  // namespace
}  // namespace postrel

namespace postrel {
namespace {

// binkd stores a second "SHOP1.ORD" that arrives before postrel took the first as "SHOP1.ORD.1"
// (or "SHOP1.OR0" in its extension style): orders too, taken in the order they came.
TEST_F(RoutingTest, DuplicateNamesAMailerGivesAreOrdersTooInArrivalOrder) {
  bbs.AddStore("SHOP1", kHere);
  bbs.AddStore("SHOP2", kHere);
  WriteFile(bbs.MallFile("SHOP1.ORD"), kOrderA);
  WriteFile(bbs.inbound + "/SHOP1.ORD.2", kOrderA);
  WriteFile(bbs.inbound + "/SHOP1.ORD", kOrderB);
  WriteFile(bbs.inbound + "/SHOP1.ORD.1", kOrderC);
  WriteFile(bbs.inbound + "/SHOP2.OR0", kOrderC);
  WriteFile(bbs.inbound + "/SHOP2.ORD", kOrderB);
  WriteFile(bbs.inbound + "/NOSUCH.ORD.1", kOrderA);
  WriteFile(bbs.inbound + "/00640002.PKT", "a packet for the tosser");

  RunOutcome outcome = Run();
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP1.ORD")), kOrderA + kOrderB + kOrderC + kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP2.ORD")), kOrderB + kOrderC);
  EXPECT_EQ(FilesBelow(bbs.inbound), (std::vector<std::string>{"00640002.PKT", "NOSUCH.ORD.1"}));
  EXPECT_EQ(outcome.exitStatus, 1) << "a received order file is left behind";
  ASSERT_EQ(outcome.errors.size(), 1u) << ::testing::PrintToString(outcome.errors);
  EXPECT_NE(outcome.errors[0].find("NOSUCH.ORD.1"), std::string::npos);
  EXPECT_FALSE(screen.Contains("No Errors Detected"));
}

}  // namespace
}  // namespace postrel
