// For the tests of three BBSes joined by the real FidoNet programs (FidoNet): a fixture that
// starts the daemons, runs each side's schedule (postrel, the tosser, the mailer) and checks
// that every order arrived once, in the order its BBS sent it, and that nothing was left over.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/received.h"
#include "platform/clock.h"

namespace postrel::testing {

class FidoNetwork : public ::testing::Test {
 protected:
  FidoNetwork() : net(folder.path()) {
    for (platform::Clock*& clock : clocks) clock = &realClock;
  }

  void SetUp() override {
    if (!FidoNet::Available()) GTEST_SKIP() << "binkd and crashmail are needed";
    Configure();
    const std::string problem = net.Start();
    ASSERT_EQ(problem, "");
  }
  void TearDown() override { net.Stop(); }
  // Before the daemons start: how the BBSes are joined (a full mesh unless a test says so).
  virtual void Configure() {}

  TestBbs& Mall(int i) { return net.Mall(i); }
  std::string Name(int i) { return std::string(1, static_cast<char>('A' + i)); }

  // postrel as the sysop runs it; `problems` says whether it must report a failure.
  RunOutcome Postrel(int i, bool problems = false, platform::Settings settings = {}) {
    screen = RecordingScreen();  // the screen of this run alone
    RunOutcome outcome = net.Postrel(i, *clocks[i], screen, settings);
    EXPECT_EQ(outcome.exitStatus, problems ? 1 : 0)
        << Name(i) << ": " << ::testing::PrintToString(outcome.errors);
    if (outcome.exitStatus == 0) {
      // A run that reports success has left no received order file or archive behind.
      for (const std::string& name : FilesBelow(Mall(i).inbound)) {
        EXPECT_EQ(ReceivedKindOf(name), nullptr) << Name(i) << " " << name;
      }
    }
    EXPECT_FALSE(Exists(Mall(i).MallFile("QUARANTN"))) << Name(i) << " refused something";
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

  std::string Order(const std::string& text) {
    return "\x01\r\n---- NEW ORDER ----\r\nBusiness: SHOPC\r\n" + text + "\r\n";
  }
  void PlaceOrder(int i, const std::string& code, const std::string& order) {
    ASSERT_TRUE(malldata::AppendTextLocked(DosPath(Mall(i).MallFile(code + ".ORD")), order));
  }
  // The orders of a store order file, one block each.
  std::vector<std::string> OrdersIn(const std::string& file) {
    if (!Exists(file)) return {};
    Result<std::vector<std::string>> orders = malldata::ReadStoreOrders(DosPath(file));
    EXPECT_TRUE(orders) << file;
    return orders ? *orders : std::vector<std::string>{};
  }
  // What arrived against what each BBS sent: every order once, each BBS's in its order, nothing
  // else; and the figures for the record.
  void ExpectArrivedOnceInOrder(const std::vector<std::string>& arrived,
                                const std::vector<std::vector<std::string>>& sentByBbs) {
    size_t sent = 0;
    for (const std::vector<std::string>& orders : sentByBbs) {
      std::vector<std::string> fromThere;
      for (const std::string& order : arrived) {
        if (std::find(orders.begin(), orders.end(), order) != orders.end()) {
          fromThere.push_back(order);
        }
      }
      EXPECT_EQ(fromThere, orders);
      sent += orders.size();
    }
    EXPECT_EQ(arrived.size(), sent) << ::testing::PrintToString(arrived);
    std::printf("%s: %zu order(s) sent, %zu arrived\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), sent,
                arrived.size());
  }
  // How many files of `extension` binkd of BBS i received, and its "already have" drops.
  size_t Received(int i, const std::string& extension) {
    const std::string log = net.BinkdLog(i);
    size_t count = 0;
    for (size_t at = log.find(extension + " -> "); at != std::string::npos;
         at = log.find(extension + " -> ", at + 1)) {
      ++count;
    }
    return count;
  }
  // No order file or update archive taken by binkd of BBS i for one it has ("already have").
  // CrashMail names its mail packets by the second, so those of two BBSes scanning in one second
  // may meet there: their netmail text is lost, which postrel never reads on the receiving side.
  void ExpectNothingDropped(int i) {
    for (const std::string& line : malldata::SplitLines(net.BinkdLog(i))) {
      const size_t at = line.find("already have ");
      if (at == std::string::npos) continue;
      const std::string name = line.substr(at + 13, line.find(' ', at + 13) - at - 13);
      EXPECT_EQ(ReceivedKindOf(name), nullptr) << Name(i) << ": " << line;
      std::printf("%s's binkd dropped %s as one it had\n", Name(i).c_str(), name.c_str());
    }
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

  // Gives every order file and update archive of a folder the same modification time.
  static void SetTimes(const std::string& folder, std::filesystem::file_time_type time) {
    for (const std::string& name : FilesBelow(folder)) {
      if (ReceivedKindOf(name) != nullptr) {
        std::filesystem::last_write_time(folder + "/" + name, time);
      }
    }
  }
  static void MoveTimes(const std::string& folder, std::chrono::seconds by) {
    for (const std::string& name : FilesBelow(folder)) {
      const std::string path = folder + "/" + name;
      std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + by);
    }
  }

  TempFolder folder;
  FidoNet net;
  platform::RealClock realClock;
  platform::Clock* clocks[FidoNet::kBbsCount];
  RecordingScreen screen;
};

}  // namespace postrel::testing
