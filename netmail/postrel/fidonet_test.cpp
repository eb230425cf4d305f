// Three BBSes on one machine joined by the real FidoNet programs: on each, CrashMail II scans the
// netmail postrel leaves and tosses what arrives, and a binkd daemon on 127.0.0.1 takes calls;
// a mailer poll is binkd run as a client. postrel runs between them as the sysop schedules it.
// Every case checks the orders that arrived against those sent: each once, each BBS's in the
// order it sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/fidonetwork_testing.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"

namespace postrel {
namespace {

using namespace postrel::testing;

namespace fs = std::filesystem;

constexpr int A = 0, B = 1, C = 2;

// The real clock moved by a fixed amount: a BBS whose clock is wrong.
class SkewedClock : public platform::Clock {
 public:
  explicit SkewedClock(int64_t seconds) : seconds_(seconds) {}
  platform::DateTime Now() override {
    platform::TestClock moved(real_.Now());
    moved.AdvanceSeconds(seconds_);
    return moved.Now();
  }
  void Wait(std::span<const int> fds, int milliseconds) override { real_.Wait(fds, milliseconds); }

 private:
  platform::RealClock real_;
  int64_t seconds_;
};

TEST_F(FidoNetwork, OrdersReachTheStoresHomeOverThreeRunsAndAnUpdateReachesEveryBbsOnce) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  Mall(C).RequestUpdate("SHOPC");
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "the new store record of SHOPC");

  std::vector<std::string> sent;
  for (int run = 1; run <= 3; ++run) {
    const std::string order = Order("caller " + std::to_string(run) + " on A");
    PlaceOrder(A, "SHOPC", order);
    sent.push_back(order);
    Send(A);
    Send(C);  // the update, on the first run
    for (int i : {A, B}) Take(i);
    for (int i : {A, B}) Send(i);  // neither passes the update on: C's seen-by names both
    for (int i : {A, B}) Take(i);
    Take(C);
    EXPECT_EQ(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), sent) << "run " << run;
    EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "") << "run " << run;
  }
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {sent});
  for (int i : {A, B}) {
    for (const char* name : {"SHOPC.INF", "SHOPC.STR", "SHOPC.DPT"}) {
      EXPECT_EQ(ReadFile(Mall(i).MallFile(name)), ReadFile(Mall(C).MallFile(name)))
          << Name(i) << " " << name;
    }
    EXPECT_EQ(Received(i, ".ILL"), 1u) << Name(i) << ": once";
  }
  EXPECT_EQ(Received(C, ".ILL"), 0u) << "C received an update archive";
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// Two BBSes send one store's orders, and their own stores' updates, at the same moment with files
// of the same size: binkd takes a second file of a name, size and time it holds for the first
// and drops it. Their tossers' copies are given one time, as two scans in the same second do.
TEST_F(FidoNetwork, TwoBbsesSendingInTheSameSecondLoseNothing) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  for (int i : {A, B}) Mall(i).AddStore("SHOP" + Name(i), Mall(i).address);
  const std::string fromA = Order("a caller on A");
  const std::string fromB = Order("a caller on B");
  ASSERT_EQ(fromA.size(), fromB.size());
  PlaceOrder(A, "SHOPC", fromA);
  PlaceOrder(B, "SHOPC", fromB);
  Mall(A).RequestUpdate("SHOPA");
  Mall(B).RequestUpdate("SHOPB");
  for (int i : {A, B}) Postrel(i);
  for (int i : {A, B}) CrashMail(i, "SCAN");
  const fs::file_time_type moment = fs::file_time_type::clock::now();
  for (int i : {A, B}) SetTimes(net.Packets(i), moment);
  for (int i : {A, B}) Poll(i);

  std::map<std::string, uintmax_t> sizes;
  for (const std::string& name : FilesBelow(Mall(C).inbound)) {
    sizes[name] = fs::file_size(Mall(C).inbound + "/" + name);
  }
  std::printf("C's inbound: %s\n", ::testing::PrintToString(sizes).c_str());
  ExpectNothingDropped(C);
  EXPECT_EQ(Received(C, ".ORD"), 2u);
  EXPECT_EQ(Received(C, ".ILL"), 2u);
  Take(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{fromA}, {fromB}});
  for (int i : {A, B}) {
    const std::string code = "SHOP" + Name(i);
    EXPECT_EQ(ReadFile(Mall(C).MallFile(code + ".STR")), ReadFile(Mall(i).MallFile(code + ".STR")));
  }
  for (int i : {A, B}) Take(i);  // each other's store
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// Orders that arrive before the home BBS has run are all taken: the same size twice from A in one
// second, one from B.
TEST_F(FidoNetwork, OrdersThatArriveBeforeTheHomeBbsRunsAreAllTaken) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("other caller on A");  // the same size
  const std::string third = Order("one caller on B");
  ASSERT_EQ(first.size(), second.size());
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  PlaceOrder(A, "SHOPC", second);
  Send(A);  // at once, beside the first
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.ORD")), "");
  PlaceOrder(B, "SHOPC", third);
  Send(B);
  std::vector<std::string> arrived = FilesBelow(Mall(C).inbound);
  EXPECT_EQ(std::count_if(arrived.begin(), arrived.end(),
                          [](const std::string& name) {
                            std::optional<ReceivedFile> file = ReceivedAs(name, kReceivedOrders);
                            return file && file->code == "SHOPC" && file->duplicate == 0;
                          }),
            3)
      << ::testing::PrintToString(arrived);
  Take(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{first, second}, {third}});
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// A full mesh: the home sends two updates in quick succession while a caller on A orders and the
// door takes stock from A's product file. Every BBS gets each update once, nothing comes back to
// the home, nobody reports a problem, and the stock the door took on A after the newest update
// stays.
TEST_F(FidoNetwork, AFullMeshGetsEachUpdateOnceWhileADoorOrdersOnAPeer) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "store v1");
  Mall(C).RequestUpdate("SHOPC");
  Postrel(C);
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "store v2");
  WriteFile(Mall(C).MallFile("SHOPC.DPT"), "products v2");
  Mall(C).RequestUpdate("SHOPC");
  Send(C);

  const std::string first = Order("a caller on A before the updates");
  PlaceOrder(A, "SHOPC", first);
  WriteFile(Mall(A).MallFile("SHOPC.DPT"), "products with stock taken on A");
  for (int i : {A, B}) Take(i);
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.STR")), "store v2");
  const std::string second = Order("a caller on A after the updates");
  PlaceOrder(A, "SHOPC", second);
  WriteFile(Mall(A).MallFile("SHOPC.DPT"), "products v2 with stock taken on A");
  for (int round = 0; round < 3; ++round) {
    for (int i : {A, B, C}) Send(i);
    for (int i : {A, B, C}) Take(i);
  }

  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{first, second}});
  EXPECT_EQ(Received(C, ".ILL"), 0u) << "an update came back to its home";
  for (int i : {A, B}) EXPECT_EQ(Received(i, ".ILL"), 2u) << Name(i) << ": once per update";
  EXPECT_EQ(ReadFile(Mall(B).MallFile("SHOPC.STR")), "store v2");
  EXPECT_EQ(ReadFile(Mall(B).MallFile("SHOPC.DPT")), "products v2");
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.DPT")), "products v2 with stock taken on A");
  ExpectNothingLeft();
}

// The home's clock is three hours behind, so are the times of the files it sends. B gets the
// newer update straight from the home and a copy of the older one, passed on late by A with a
// file time of now: the versions the home gave decide, not the times nor the order of arrival.
TEST_F(FidoNetwork, SkewedClocksNeverRollAStoreBack) {
  SkewedClock behind(-3 * 3600);
  clocks[C] = &behind;
  const std::chrono::seconds skew(-3 * 3600);
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const malldata::NodeAddress& b = Mall(B).address;
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04x%04x.", std::stoi(b.net), std::stoi(b.node));
  // What C's outbound holds for B, of any flavour: flow files, and what they send, and packets.
  auto loseWhatGoesToB = [&]() {
    for (const std::string& name : FilesBelow(net.Outbound(C))) {
      if (name.rfind(stem, 0) != 0) continue;
      const std::string path = net.Outbound(C) + "/" + name;
      if (name.ends_with("lo")) {
        for (const std::string& line : malldata::SplitLines(ReadFile(path))) {
          if (!line.empty()) fs::remove(line[0] == '^' ? line.substr(1) : line);
        }
      }
      fs::remove(path);
    }
  };

  // v1 reaches A only; B's copy is lost on the way, as a mailer that failed would lose it.
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "store v1");
  Mall(C).RequestUpdate("SHOPC");
  Postrel(C);
  CrashMail(C, "SCAN");
  MoveTimes(net.Packets(C), skew);
  loseWhatGoesToB();
  Poll(C);
  std::vector<std::string> atA = FilesBelow(Mall(A).inbound);
  std::erase_if(atA, [](const std::string& name) { return !ReceivedAs(name, kReceivedArchives); });
  ASSERT_EQ(atA.size(), 1u);
  const std::string late = folder.path() + "/late/" + atA[0];
  fs::create_directories(folder.path() + "/late");
  fs::copy_file(Mall(A).inbound + "/" + atA[0], late);
  Take(A);

  // v2 reaches both; then A's mailer passes the copy of v1 to B, its file time now.
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "store v2");
  Mall(C).RequestUpdate("SHOPC");
  Postrel(C);
  CrashMail(C, "SCAN");
  MoveTimes(net.Packets(C), skew);
  Poll(C);
  fs::last_write_time(late, fs::file_time_type::clock::now());
  net.QueueFile(A, B, late);
  Poll(A);
  EXPECT_EQ(Received(B, ".ILL"), 2u);
  Take(B);
  EXPECT_TRUE(screen.Contains("is older than version")) << ::testing::PrintToString(screen.Texts());
  Take(A);
  for (int i : {A, B}) EXPECT_EQ(ReadFile(Mall(i).MallFile("SHOPC.STR")), "store v2") << Name(i);
  for (int i : {A, B, C}) Postrel(i);
  ExpectNothingLeft();
}

// binkd's two ways of naming a second file of a name it holds, and the names C's inbound then has.
class InPlaceTossing : public FidoNetwork, public ::testing::WithParamInterface<bool> {
 protected:
  void Configure() override {
    if (GetParam()) net.UseExtensionRenameStyle(C);
  }
};

// A tosser that sends attachments from where they lie and kills the message: the spooled file
// is the mailer's until it is sent, a run of postrel meanwhile leaves it alone, and the store's
// next orders go out beside it, the same size in the same second, under a name of their own.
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
  std::vector<std::string> received = FilesBelow(Mall(C).inbound);
  ASSERT_EQ(received.size(), 2u) << ::testing::PrintToString(received);
  for (const std::string& name : received) {
    std::optional<ReceivedFile> file = ReceivedAs(name, kReceivedOrders);
    EXPECT_TRUE(file && file->batch && file->duplicate == 0) << name << ": its own name";
  }
  ExpectNothingDropped(C);
  Take(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{first, second}});
  Postrel(A);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(BinkdRenameStyles, InPlaceTossing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& named) {
                           return named.param ? "Extension" : "Postfix";
                         });

// A BBS of an older mall sends every order file as "SHOPC.ORD": forty of them arrive in one call
// to a home whose binkd names duplicates in its extension style (SHOPC.OR0 ... SHOPC.ORz,
// SHOPC.O00 ...). They are appended in the order they came.
class ExtensionStyleDuplicates : public FidoNetwork {
 protected:
  void Configure() override { net.UseExtensionRenameStyle(C); }
};

TEST_F(ExtensionStyleDuplicates, FortyCopiesOfOneNameAreAppendedInTheOrderTheyArrived) {
  Mall(C).AddStore("SHOPC", Mall(C).address);
  std::vector<std::string> sent;
  const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::seconds(200);
  for (int k = 1; k <= 40; ++k) {
    const std::string order = Order("caller " + std::to_string(k) + " on a BBS of an older mall");
    const std::string file = folder.path() + "/older/" + std::to_string(k) + "/SHOPC.ORD";
    fs::create_directories(fs::path(file).parent_path());
    WriteFile(file, order);
    fs::last_write_time(file, start + std::chrono::seconds(2 * k));  // a time of its own each
    net.QueueFile(A, C, file);
    sent.push_back(order);
  }
  Poll(A);
  std::vector<long> places;
  for (const std::string& name : FilesBelow(Mall(C).inbound)) {
    std::optional<ReceivedFile> file = ReceivedAs(name, kReceivedOrders);
    ASSERT_TRUE(file) << name;
    places.push_back(file->duplicate);
  }
  std::sort(places.begin(), places.end());
  ASSERT_EQ(places.size(), 40u) << ::testing::PrintToString(FilesBelow(Mall(C).inbound));
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "one place each";
  ExpectNothingDropped(C);
  Take(C);
  EXPECT_EQ(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), sent);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {sent});
  ExpectNothingLeft();
}

// A leaf (A) reaches the store's home (C) only through its hub (B): CrashMail on the leaf routes
// file attaches to the hub (NODIRECTATTACH), CrashMail on the hub passes them on (FILEATTACH),
// and the home's update reaches the leaf as the hub passes it on.
class LeafBehindAHub : public FidoNetwork {
 protected:
  void Configure() override {
    net.Link(A, {.calls = {B}, .nodeList = {B}, .hub = B});
    net.Link(B, {.calls = {A, C}, .nodeList = {A, C}, .routesFileAttaches = true});
    net.Link(C, {.calls = {B}, .nodeList = {B}});
  }
};

TEST_F(LeafBehindAHub, OrdersGoThroughTheHubToTheHomeAndUpdatesComeBack) {
  for (int i : {A, B, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on the leaf");
  const std::string second = Order("other caller on the leaf");
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  PlaceOrder(A, "SHOPC", second);
  Send(A);
  WriteFile(Mall(C).MallFile("SHOPC.STR"), "store v1 from the home");
  Mall(C).RequestUpdate("SHOPC");
  for (int round = 0; round < 3; ++round) {
    for (int i : {B, C, A}) Take(i);
    for (int i : {B, C, A}) Send(i);
  }
  for (int i : {B, C, A}) Take(i);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{first, second}});
  EXPECT_EQ(OrdersIn(Mall(B).MallFile("SHOPC.ORD")), std::vector<std::string>{})
      << "the hub passes the orders on, it does not take them";
  EXPECT_EQ(ReadFile(Mall(A).MallFile("SHOPC.STR")), "store v1 from the home");
  EXPECT_EQ(Received(C, ".ILL"), 0u);
  EXPECT_EQ(Received(A, ".ILL"), 1u);
  ExpectNothingLeft();
}

// The same leaf with CrashMail's default for file attaches: the netmail goes through the hub and
// the order file waits for a call to the home that the leaf's mailer never makes. After a day the
// leaf's run says so.
class LeafSendingAttachesDirect : public FidoNetwork {
 protected:
  void Configure() override {
    net.Link(A, {.calls = {B}, .nodeList = {B}, .hub = B, .attachesThroughHub = false});
    net.Link(B, {.calls = {A, C}, .nodeList = {A, C}, .routesFileAttaches = true});
    net.Link(C, {.calls = {B}, .nodeList = {B}});
  }
};

TEST_F(LeafSendingAttachesDirect, OrdersStrandedOnTheLeafAreReportedAfterTheLimit) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string order = Order("a caller on the leaf");
  PlaceOrder(A, "SHOPC", order);
  Send(A);
  EXPECT_EQ(FilesBelow(net.Packets(A)).size(), 1u) << "the copy waits for a call to C";
  Postrel(A);  // within the limit: nothing to say yet
  MoveTimes(net.Packets(A), std::chrono::hours(-25));
  RunOutcome outcome = Postrel(A, true);
  ASSERT_EQ(outcome.errors.size(), 1u) << ::testing::PrintToString(outcome.errors);
  EXPECT_NE(outcome.errors[0].find("orders of store SHOPC for 1:100/3.0 have waited since "),
            std::string::npos)
      << outcome.errors[0];
  Take(B);
  Send(B);
  Take(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{}});
  std::printf("(1 order stranded on the leaf and reported)\n");
}

// CrashMail exports only messages above the high-water mark in its 1.msg. Once the sysop has
// purged the sent netmail, postrel's next message still goes above the mark.
TEST_F(FidoNetwork, OrdersGoOnAfterTheSysopPurgedSentNetmail) {
  for (int i : {A, C}) Mall(i).AddStore("SHOPC", Mall(C).address);
  const std::string first = Order("first caller on A");
  const std::string second = Order("next caller on A");
  PlaceOrder(A, "SHOPC", first);
  Send(A);
  Take(C);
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
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPC.ORD")), {{first, second}});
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
  std::vector<std::string> waiting = FilesBelow(Mall(C).inbound);
  ASSERT_EQ(waiting.size(), 1u) << ::testing::PrintToString(waiting);
  EXPECT_EQ(ReceivedAs(waiting[0], kReceivedOrders)->code, "SHOPN");
  EXPECT_EQ(ReadFile(Mall(C).inbound + "/" + waiting[0]), order);
  EXPECT_FALSE(screen.Contains("No Errors Detected"));
  Mall(C).AddStore("SHOPN", Mall(C).address);
  Postrel(C);
  ExpectArrivedOnceInOrder(OrdersIn(Mall(C).MallFile("SHOPN.ORD")), {{order}});
  for (int i : {A, C}) Postrel(i);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace postrel
