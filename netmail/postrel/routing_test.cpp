#include "netmail/postrel/routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/sentnames.h"
#include "platform/clock.h"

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
  // Each message attaches the spooled copy of one order file, in a folder of its own, under a
  // name of its own: the store code, this BBS and the batch.
  const std::map<std::string, std::string> orders{{"FAR1", kOrderB}, {"far2", kOrderC}};
  std::set<std::string> attached;
  for (const TestBbs::Message& message : messages) {
    EXPECT_EQ(message.header.destNode, 16);
    EXPECT_NE(message.text.find("\x01PID: Postrel v1.00 ferrin100\r\n"), std::string::npos);
    std::string prefix = bbs.mall + "/SPOOL/" + std::to_string(message.number) + "/";
    ASSERT_EQ(message.header.subject.substr(0, prefix.size()), prefix);
    std::string name = message.header.subject.substr(prefix.size());
    std::optional<ReceivedFile> sent = ReceivedAs(name, kReceivedOrders);
    ASSERT_TRUE(sent && sent->batch && sent->duplicate == 0) << name;
    EXPECT_EQ(SenderKey(*sent->batch), "1-374-14") << name;
    ASSERT_TRUE(orders.count(sent->code)) << name;
    EXPECT_EQ(ReadFile(message.header.subject), orders.at(sent->code));
    attached.insert(sent->code);
  }
  EXPECT_EQ(attached.size(), 2u);
  EXPECT_EQ(messages[1].number, messages[0].number + 1);
  EXPECT_TRUE(screen.Contains("Sending FAR1.ORD 1:374/16.0"));
}

TEST_F(RoutingTest, ASpooledFileGoesOnceItsMessageIsMarkedSentAndNeverOnceItIsGone) {
  bbs.AddStore("FAR1", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderB);
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_EQ(bbs.Messages().size(), 1u);
  const std::string spooled = bbs.Messages()[0].header.subject;
  ASSERT_EQ(ReadFile(spooled), kOrderB);

  // The sysop moves the mall directory path of MAIL.CFG meanwhile.
  std::string config = ReadFile(bbs.MallFile("MAIL.CFG"));
  std::string moved = config;
  moved.replace(moved.find(bbs.mall + "\r\n"), bbs.mall.size(), "C:\\MALL");
  WriteFile(bbs.MallFile("MAIL.CFG"), moved);
  // New orders while the first copy waits go out at once, under a name of their own: no tosser
  // that copies attachments by name lets one replace the other.
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderC);
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(spooled), kOrderB) << "the mailer has not sent it yet";
  WriteFile(bbs.MallFile("MAIL.CFG"), config);
  ASSERT_EQ(bbs.Messages().size(), 2u);
  // Written with the mall directory path of that run.
  std::string second = bbs.Messages()[1].header.subject;
  ASSERT_EQ(second.substr(0, 8), "C:\\MALL\\");
  second = bbs.mall + "/" + second.substr(8);
  std::replace(second.begin(), second.end(), '\\', '/');
  EXPECT_NE(std::filesystem::path(second).filename(), std::filesystem::path(spooled).filename());
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "");

  // The tosser exports the first message: copies the file, marks the message Sent.
  std::string messagePath = bbs.netmail + "/1.msg";
  std::string bytes = ReadFile(messagePath);
  NetmailHeader header = *ParseHeader(bytes);
  header.attributes |= attribute::kSent;
  WriteFile(messagePath, SerializeHeader(header) + bytes.substr(kNetmailHeaderSize));
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_FALSE(Exists(bbs.MallFile("SPOOL/1")));
  EXPECT_EQ(ReadFile(second), kOrderC) << "its message is not sent yet";

  // A tosser that sends the file from where it lies and kills the message (hpt does): the file
  // is the mailer's now. It stays until the mailer has sent it, and the store's new orders go.
  std::remove((bbs.netmail + "/" + std::to_string(bbs.Messages()[1].number) + ".msg").c_str());
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(second), kOrderC) << "never deleted by postrel";
  ASSERT_EQ(bbs.Messages().size(), 2u);
  const std::string third = bbs.Messages()[1].header.subject;
  EXPECT_EQ(ReadFile(third), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "");

  // The mailer sends it and deletes it: its folder goes with the next run.
  std::remove(second.c_str());
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(FilesBelow(bbs.MallFile("SPOOL")),
            (std::vector<std::string>{third.substr(bbs.MallFile("SPOOL/").size())}));
}

// binkd takes a file of the same name, size and time (to two seconds) for one it holds already
// and drops it, and the sender deletes its copy; CrashMail II copies attachments into one folder
// by name. The same orders of one store, sent run after run in the same second, never share a
// name, here or with another BBS sending the same at the same moment.
TEST_F(RoutingTest, EveryBatchOfOrdersTravelsUnderANameOfItsOwn) {
  bbs.AddStore("FAR1", kNorth);
  TestBbs other(folder.path() + "/other", kNorth, {kHere});
  other.AddStore("FAR1", Address("1", "374", "17", "0"));
  std::set<std::string> names;
  for (int run = 0; run < 4; ++run) {
    for (const TestBbs* mall : {&bbs, &other}) {
      WriteFile(mall->MallFile("FAR1.ORD"), kOrderA);  // the same size in the same second
      RecordingScreen quiet;
      RunOutcome outcome = RunPostrel(mall->mall, clock, quiet, settings);
      ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
      // The tosser sends in place and kills the message.
      for (const TestBbs::Message& message : mall->Messages()) {
        names.insert(std::filesystem::path(message.header.subject).filename().string());
        std::remove((mall->netmail + "/" + std::to_string(message.number) + ".msg").c_str());
      }
    }
  }
  EXPECT_EQ(names.size(), 8u) << ::testing::PrintToString(names);
  for (const std::string& name : names) {
    std::optional<ReceivedFile> sent = ReceivedAs(name, kReceivedOrders);
    ASSERT_TRUE(sent && sent->batch) << name;
    EXPECT_EQ(sent->code, "FAR1");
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
  // In the order a mailer names them as they arrive.
  WriteFile(bbs.inbound + "/SHOP1.ORD", kOrderB);
  WriteFile(bbs.inbound + "/SHOP1.ORD.1", kOrderC);
  WriteFile(bbs.inbound + "/SHOP1.ORD.2", kOrderA);
  WriteFile(bbs.inbound + "/SHOP2.ORD", kOrderB);
  WriteFile(bbs.inbound + "/SHOP2.OR0", kOrderC);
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
