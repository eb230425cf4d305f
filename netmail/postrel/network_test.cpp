// Three BBSes, each with its own mall directory, joined by a stand-in for the mailer that routes
// by the control lines of the messages postrel leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/orderform.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace postrel {
namespace {

using namespace postrel::testing;

namespace fs = std::filesystem;

const malldata::NodeAddress kA = Address("1", "100", "1", "0");
const malldata::NodeAddress kB = Address("1", "100", "2", "0");
const malldata::NodeAddress kC = Address("1", "100", "3", "0");

// A screen that lets a test act while the run is at a given line.
class HookedScreen : public RecordingScreen {
 public:
  void Line(const ScreenLine& line) override {
    RecordingScreen::Line(line);
    if (hook) hook(line.text);
  }
  std::function<void(const std::string&)> hook;
};

// The destination of a message's "INTL <dest> <orig>" line, as a mailer routes it.
bool IntlDestination(const std::string& text, int& zone, int& net, int& node) {
  const size_t at = text.find("\x01INTL ");
  if (at == std::string::npos) return false;
  int origZone = 0, origNet = 0, origNode = 0;
  return std::sscanf(text.c_str() + at + 6, "%d:%d/%d %d:%d/%d", &zone, &net, &node, &origZone,
                     &origNet, &origNode) == 6;
}

class Network : public ::testing::Test {
 protected:
  Network()
      : a(folder.path() + "/a", kA, {kB, kC}),
        b(folder.path() + "/b", kB, {kA, kC}),
        c(folder.path() + "/c", kC, {kA, kB}),
        clock(platform::DateTime{1994, 3, 5, 21, 7, 33, 0}) {}

  RunOutcome Run(const TestBbs& bbs, HookedScreen* screen = nullptr) {
    HookedScreen own;
    RunOutcome outcome = RunPostrel(bbs.mall, clock, screen != nullptr ? *screen : own, {});
    EXPECT_EQ(outcome.exitStatus, 0) << bbs.mall << ::testing::PrintToString(outcome.errors);
    clock.AdvanceSeconds(61);
    return outcome;
  }

  TestBbs* ByAddress(int zone, int net, int node) {
    for (TestBbs* bbs : {&a, &b, &c}) {
      if (std::stoi(bbs->address.zone) == zone && std::stoi(bbs->address.net) == net &&
          std::stoi(bbs->address.node) == node) {
        return bbs;
      }
    }
    return nullptr;
  }

  // The mailer: every message of `from` goes where its INTL line says, its attached file into
  // the destination's inbound folder; a FLAGS KFS file is deleted once sent, and the message too
  // (kill sent). Returns the number of messages carried.
  int Deliver(const TestBbs& from) {
    int carried = 0;
    for (const TestBbs::Message& message : from.Messages()) {
      int zone = 0, net = 0, node = 0;
      EXPECT_TRUE(IntlDestination(message.text, zone, net, node)) << message.text;
      TestBbs* to = ByAddress(zone, net, node);
      EXPECT_NE(to, nullptr) << zone << ":" << net << "/" << node;
      const std::string& attached = message.header.subject;
      EXPECT_TRUE(Exists(attached)) << attached;
      if (to != nullptr && Exists(attached)) {
        fs::copy_file(attached, to->inbound + "/" + fs::path(attached).filename().string(),
                      fs::copy_options::overwrite_existing);
        received[to].push_back(fs::path(attached).filename().string());
      }
      if (message.text.find("\x01"
                            "FLAGS KFS") != std::string::npos)
        fs::remove(attached);
      if (message.header.attributes & attribute::kKillSent) {
        fs::remove(from.netmail + "/" + std::to_string(message.number) + ".msg");
      }
      ++carried;
    }
    return carried;
  }

  TempFolder folder;
  TestBbs a, b, c;
  platform::TestClock clock;
  std::map<TestBbs*, std::vector<std::string>> received;
};

TEST_F(Network, AnOrderReachesTheStoresHomeWhole) {
  for (TestBbs* bbs : {&a, &c}) bbs->AddStore("SHOPC", kC);
  const std::string first = "\x01\r\n---- NEW ORDER ----\r\nA caller on A\r\n";
  const std::string second = "\x01\r\n---- NEW ORDER ----\r\nAnother caller on A\r\n";
  const std::string atHome = "\x01\r\n---- NEW ORDER ----\r\nA caller on C\r\n";
  ASSERT_TRUE(malldata::AppendTextLocked(DosPath(a.MallFile("SHOPC.ORD")), first));
  ASSERT_TRUE(malldata::AppendTextLocked(DosPath(a.MallFile("SHOPC.ORD")), second));
  ASSERT_TRUE(malldata::AppendTextLocked(DosPath(c.MallFile("SHOPC.ORD")), atHome));

  Run(a);
  EXPECT_EQ(Deliver(a), 1);
  Run(c);
  EXPECT_EQ(ReadFile(c.MallFile("SHOPC.ORD")), atHome + first + second);
  EXPECT_EQ(*malldata::ReadStoreOrders(DosPath(c.MallFile("SHOPC.ORD"))),
            (std::vector<std::string>{atHome, first, second}));
  EXPECT_EQ(ReadFile(a.MallFile("SHOPC.ORD")), "");
  EXPECT_TRUE(c.Messages().empty()) << "the home BBS keeps its orders";
  EXPECT_TRUE(b.Messages().empty());

  Run(a);
  EXPECT_TRUE(FilesBelow(a.MallFile("SPOOL")).empty());
  EXPECT_TRUE(a.Messages().empty()) << "the orders are sent once";
}

TEST_F(Network, AStoreUpdateReachesEveryBbsAndNeverComesBack) {
  b.AddStore("SHOPB", kB);
  b.AddStore("SHOPB2", kB);
  b.RequestUpdate("SHOPB");
  HookedScreen screen;
  // The owner of SHOPB2 asks for an update while the run sends the first one.
  screen.hook = [&](const std::string& line) {
    if (line.rfind("Writing NetMsg", 0) == 0 && screen.hook) {
      EXPECT_TRUE(malldata::AppendUpdateLog(DosPath(b.MallFile("update.log")), "SHOPB2"));
      screen.hook = nullptr;
    }
  };
  Run(b, &screen);
  EXPECT_EQ(Deliver(b), 2);
  // Everyone runs after the mailer (one received archive a run) until the network is quiet.
  int rounds = 0;
  for (bool quiet = false; !quiet && rounds < 10; ++rounds) {
    for (TestBbs* bbs : {&a, &c, &b}) Run(*bbs);
    int carried = 0;
    for (TestBbs* bbs : {&a, &c, &b}) carried += Deliver(*bbs);
    quiet = carried == 0 && FilesBelow(a.inbound).empty() && FilesBelow(c.inbound).empty() &&
            FilesBelow(b.inbound).empty();
  }
  EXPECT_LT(rounds, 10) << "the update keeps going round";
  for (TestBbs* bbs : {&a, &c}) {
    for (const char* name : {"SHOPB.INF", "SHOPB.STR", "SHOPB.DPT", "SHOPB2.STR"}) {
      EXPECT_EQ(ReadFile(bbs->MallFile(name)), ReadFile(b.MallFile(name))) << bbs->mall << name;
    }
  }
  EXPECT_TRUE(received[&b].empty()) << "sent back to B: " << ::testing::PrintToString(received[&b]);
  // Once per change: B's second run carried SHOPB2, and the seen-by file B sent names A and C,
  // so neither passes an update on to the other.
  EXPECT_EQ(received[&a].size(), 2u) << ::testing::PrintToString(received[&a]);
  EXPECT_EQ(received[&c].size(), 2u) << ::testing::PrintToString(received[&c]);
  for (TestBbs* bbs : {&a, &b, &c}) {
    EXPECT_TRUE(FilesBelow(bbs->inbound).empty())
        << bbs->inbound << ::testing::PrintToString(FilesBelow(bbs->inbound));
    EXPECT_TRUE(bbs->Messages().empty()) << bbs->netmail;
  }
}

TEST_F(Network, AForwardThatFailsIsMadeByTheNextRun) {
  // B reaches C only through A.
  WriteFile(b.MallFile("node.dat"), malldata::JoinLines({kA.zone, kA.net, kA.node, kA.point}));
  b.AddStore("SHOPB", kB);
  b.RequestUpdate("SHOPB");
  Run(b);
  EXPECT_EQ(Deliver(b), 1);
  // A's netmail folder goes away while A takes the archive in.
  HookedScreen screen;
  screen.hook = [&](const std::string& line) {
    if (line.rfind("Unzipping", 0) == 0) fs::rename(a.netmail, a.netmail + ".away");
  };
  RunOutcome failed = RunPostrel(a.mall, clock, screen, {});
  EXPECT_EQ(failed.exitStatus, 1);
  fs::rename(a.netmail + ".away", a.netmail);

  Run(a);
  std::vector<TestBbs::Message> messages = a.Messages();
  ASSERT_EQ(messages.size(), 1u) << "the forward to C";
  EXPECT_EQ(messages[0].header.destNode, 3);
  EXPECT_EQ(ReadFile(a.MallFile("SHOPB.STR")), ReadFile(b.MallFile("SHOPB.STR")));
  EXPECT_TRUE(FilesBelow(a.inbound).empty());
}

}  // namespace
}  // namespace postrel
