// The guide's networks of three BBSes built from its files, a full mesh and a hub with two leaves:
// real binkd daemons on 127.0.0.1 and CrashMail II, every BBS running the guide's round in turn,
// as staggered schedules run them. What arrives is checked against what was sent: every order
// exactly once at its store's home, every BBS with every store's newest files, every round quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/runrecord.h"
#include "network/guidenet_testing.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "tools/status.h"

namespace network::testing {
namespace {

namespace fs = std::filesystem;
using postrel::testing::Exists;
using postrel::testing::FilesBelow;
using postrel::testing::ReadFile;
using postrel::testing::TempFolder;
using postrel::testing::WriteFile;

class GuideNetworkTest : public ::testing::Test {
 protected:
  void Build(const std::string& topology) {
    if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
    net = std::make_unique<GuideNetwork>(root.path(), GuideBbses(topology));
    ASSERT_EQ(net->Start(), "");
  }

  int At(const std::string& name) const { return net->IndexOf(name); }

  void Store(const std::string& code, const std::string& home, bool everywhere = true) {
    homes[code] = At(home);
    newest[code] = "products of " + code + ", first version";
    if (everywhere) {
      net->AddStoreEverywhere(code, At(home), newest[code]);
    } else {
      net->AddStore(code, At(home), newest[code]);
    }
  }
  void Update(const std::string& code, const std::string& products) {
    newest[code] = products;
    for (int i = 0; i < net->size(); ++i) soldHere.erase({code, i});
    net->UpdateStore(code, homes[code], products);
  }
  // The door on BBS `on` took stock off its copy of the store's product file; that copy stays
  // until the home sends a newer version.
  void DoorSold(const std::string& on, const std::string& code, const std::string& products) {
    soldHere[{code, At(on)}] = products;
    WriteFile(net->MallFile(At(on), code + ".DPT"), products);
  }
  // The product file BBS i should end with.
  std::string Expected(const std::string& code, int i) const {
    const auto sold = soldHere.find({code, i});
    return sold != soldHere.end() ? sold->second : newest.at(code);
  }
  void Order(const std::string& on, const std::string& code, int padding) {
    const std::string id = code + "-" + std::to_string(++orderCount) + "-from-" + on;
    net->PlaceOrder(At(on), code, id, padding);
    sent[code].push_back(id);
  }

  // Rounds on every BBS in turn, as schedules a few minutes apart run them, until nothing is on its
  // way (at most `periods` turns). Every round must work and stay quiet. Returns the turns taken.
  int RunRounds(int periods = 6) {
    for (int period = 1; period <= periods; ++period) {
      for (int i = 0; i < net->size(); ++i) {
        std::string output;
        const int status = net->Round(i, &output);
        EXPECT_EQ(status, 0) << "round " << period << " of BBS " << i << ":\n" << output;
        EXPECT_EQ(output, "") << "round " << period << " of BBS " << i;
      }
      if (period >= 2 && net->InFlight().empty() && Converged()) return period;
    }
    ADD_FAILURE() << "still on its way: " << net->InFlight() << "\n" << net->LogTails();
    return periods;
  }

  bool Converged() const {
    for (const auto& [code, ids] : sent) {
      std::vector<std::string> arrived = net->OrderIds(homes.at(code), code), expected = ids;
      std::sort(arrived.begin(), arrived.end());
      std::sort(expected.begin(), expected.end());
      if (arrived != expected) return false;
    }
    for (const auto& [code, products] : newest) {
      for (int i = 0; i < net->size(); ++i) {
        if (!Exists(net->MallFile(i, code + ".DPT")) ||
            ReadFile(net->MallFile(i, code + ".DPT")) != Expected(code, i)) {
          return false;
        }
      }
    }
    return true;
  }

  // Exactly once, in the order each BBS placed them, and the newest files everywhere.
  void ExpectEverythingArrived() {
    size_t sentCount = 0, arrivedOnce = 0;
    for (const auto& [code, ids] : sent) {
      std::vector<std::string> arrived = net->OrderIds(homes.at(code), code);
      std::map<std::string, int> count;
      for (const std::string& id : arrived) ++count[id];
      for (const std::string& id : ids) {
        EXPECT_EQ(count[id], 1) << id << " at the home of " << code;
        arrivedOnce += count[id] == 1;
      }
      sentCount += ids.size();
      EXPECT_EQ(arrived.size(), ids.size()) << code;
      // The orders of one BBS keep their order.
      for (size_t a = 0; a + 1 < ids.size(); ++a) {
        const auto from = ids[a].substr(ids[a].find("-from-"));
        const auto next = std::find_if(ids.begin() + a + 1, ids.end(),
                                       [&](const std::string& id) { return id.find(from) != std::string::npos; });
        if (next == ids.end()) continue;
        EXPECT_LT(std::find(arrived.begin(), arrived.end(), ids[a]) - arrived.begin(),
                  std::find(arrived.begin(), arrived.end(), *next) - arrived.begin())
            << ids[a] << " before " << *next;
      }
    }
    for (const auto& [code, products] : newest) {
      for (int i = 0; i < net->size(); ++i) {
        EXPECT_EQ(Exists(net->MallFile(i, code + ".DPT")) ? ReadFile(net->MallFile(i, code + ".DPT")) : "(none)",
                  Expected(code, i))
            << code << " on BBS " << i;
      }
    }
    std::printf("orders: %zu sent, %zu arrived once at their homes\n", sentCount, arrivedOnce);
    for (int i = 0; i < net->size(); ++i) {
      EXPECT_TRUE(FilesBelow(net->MallFile(i, "QUARANTN")).empty()) << "BBS " << i;
      EXPECT_TRUE(FilesBelow(net->PathOf(i, "/var/spool/ftn/insecure")).empty())
          << "BBS " << i << " had a session without a password";
    }
  }

  TempFolder root;
  std::unique_ptr<GuideNetwork> net;
  std::map<std::string, int> homes;
  std::map<std::string, std::string> newest;
  std::map<std::pair<std::string, int>, std::string> soldHere;
  std::map<std::string, std::vector<std::string>> sent;
  int orderCount = 0;
};

TEST_F(GuideNetworkTest, TheFullMeshCarriesOrdersAndUpdatesExactlyOnce) {
  Build("mesh");
  Store("LIGHT1", "lighthouse");
  Store("NORTH1", "north");
  Store("SOUTH1", "south");
  // Orders of different sizes on every BBS for the stores of the others, an update of each store.
  int padding = 100;
  for (std::string on : {"lighthouse", "north", "south"}) {
    for (std::string code : {"LIGHT1", "NORTH1", "SOUTH1"}) {
      if (homes[code] != At(on)) Order(on, code, padding += 37);
    }
  }
  Update("NORTH1", "products of NORTH1, second version");
  Update("SOUTH1", "products of SOUTH1, second version");
  RunRounds();
  // More orders while the network runs: they travel with the next rounds.
  Order("north", "LIGHT1", padding += 37);
  Order("lighthouse", "SOUTH1", padding += 37);
  RunRounds();
  ExpectEverythingArrived();
}

// The guide's steps for a BBS that joins: the new BBS is in every other's binkd and node list (it
// is in the guide's files from the start here), and each home asks for an update of the stores it
// homes; the new BBS then has every store and its orders reach their homes.
TEST_F(GuideNetworkTest, ABbsThatJoinsReceivesTheStoresThatExistAlready) {
  Build("mesh");
  Store("LIGHT1", "lighthouse", false);
  Store("NORTH1", "north", false);
  // The two BBSes that were there have each other's stores; south has none.
  for (std::string code : {"LIGHT1", "NORTH1"}) {
    const int home = homes[code], other = home == At("lighthouse") ? At("north") : At("lighthouse");
    for (const char* extension : {".INF", ".STR", ".DPT"}) {
      fs::copy_file(net->MallFile(home, code + extension), net->MallFile(other, code + extension));
    }
  }
  for (std::string code : {"LIGHT1", "NORTH1"}) {
    const std::string log = net->MallFile(homes[code], "update.log");
    WriteFile(log, (Exists(log) ? ReadFile(log) : "") + code + "\r\n");
  }
  RunRounds();
  Order("south", "LIGHT1", 150);
  Order("south", "NORTH1", 190);
  RunRounds();
  ExpectEverythingArrived();
}

// Two BBSes send one store's order file of the same size in the same second.
TEST_F(GuideNetworkTest, SameSizeOrdersFromTwoBbsesInTheSameSecondBothArrive) {
  Build("mesh");
  Store("LIGHT1", "lighthouse");
  for (int round = 0; round < 3; ++round) {
    Order("north", "LIGHT1", 300);
    Order("south", "LIGHT1", 300);
    RunRounds();
  }
  ExpectEverythingArrived();
}

// Two quick updates of a store and a door order on a peer meanwhile (the door takes the stock off
// the peer's product file). The home never gets its own store back as a problem, no BBS is left
// with an older version, the peer's sale is not passed on as an update, and the home's next
// update replaces it.
TEST_F(GuideNetworkTest, TwoQuickUpdatesAndADoorOrderOnAPeerLeaveEveryRoundQuiet) {
  Build("mesh");
  Store("NORTH1", "north");
  Update("NORTH1", "products of NORTH1, second version");
  std::string output;
  ASSERT_EQ(net->Round(At("north"), &output), 0) << output;
  Update("NORTH1", "products of NORTH1, third version");
  ASSERT_EQ(net->Round(At("north"), &output), 0) << output;
  ASSERT_EQ(net->Round(At("south"), &output), 0) << output;
  DoorSold("south", "NORTH1", "products of NORTH1, third version, one sold on south");
  Order("south", "NORTH1", 120);
  RunRounds();
  ExpectEverythingArrived();
  Update("NORTH1", "products of NORTH1, fourth version");
  RunRounds();
  ExpectEverythingArrived();
}

// The guide's hub settings: a leaf reaches the other leaf's stores only through the hub.
TEST_F(GuideNetworkTest, AHubCarriesOrdersAndUpdatesBetweenItsLeaves) {
  Build("hub");
  Store("NORTH1", "north");
  Store("SOUTH1", "south");
  Store("LIGHT1", "lighthouse");
  Order("south", "NORTH1", 140);
  Order("north", "SOUTH1", 170);
  Order("south", "LIGHT1", 210);
  Order("lighthouse", "NORTH1", 230);
  Update("NORTH1", "products of NORTH1, second version");
  RunRounds(8);
  ExpectEverythingArrived();
}

// The stuck case the guide's hub settings prevent: a leaf whose CrashMail sends file attaches
// direct (the full mesh's crashmail.prefs) leaves its order in PACKETDIR for a home its binkd
// never calls. `mallutil status` shows where the order is and, once it has waited past the limit,
// that it needs a look.
TEST(GuideNetworkStatus, AnOrderStrandedBehindAHubIsShownAndNeedsALookOnceOverdue) {
  if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
  std::vector<BbsFiles> bbses = GuideBbses("hub");
  const std::vector<BbsFiles> mesh = GuideBbses("mesh");
  for (size_t i = 0; i < bbses.size(); ++i) {
    if (bbses[i].name == "south") bbses[i].crashmailPrefs = mesh[i].crashmailPrefs;
  }
  TempFolder root;
  GuideNetwork net(root.path(), bbses);
  ASSERT_EQ(net.Start(), "");
  const int north = net.IndexOf("north"), south = net.IndexOf("south");
  net.AddStoreEverywhere("NORTH1", north, "products of NORTH1");
  net.PlaceOrder(south, "NORTH1", "stranded", 180);
  std::string output;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < net.size(); ++i) net.Round(i, &output);
  }
  EXPECT_TRUE(net.OrderIds(north, "NORTH1").empty());
  platform::Settings settings;
  settings.tosserCopies = net.PathOf(south, "/var/spool/ftn/packets");
  auto status = [&](int hoursLater) {
    platform::Result<tools::MallStatus> read = tools::ReadMallStatus(
        net.PathOf(south, "/srv/bbs/mall"), settings, {.now = std::time(nullptr) + hoursLater * 3600});
    EXPECT_TRUE(read);
    return read ? *read : tools::MallStatus{};
  };
  const tools::MallStatus now = status(0);
  const auto store = std::find_if(now.stores.begin(), now.stores.end(),
                                  [](const tools::StoreStatus& s) { return s.code == "NORTH1"; });
  ASSERT_NE(store, now.stores.end());
  EXPECT_FALSE(store->homeInNodeList);
  ASSERT_FALSE(store->onTheirWay.empty());
  EXPECT_EQ(store->onTheirWay.back().where, "with the tosser");
  EXPECT_EQ(store->onTheirWay.back().orders, 1);
  const tools::MallStatus later = status(25);
  ASSERT_FALSE(later.needsALook.empty());
  EXPECT_NE(later.needsALook.back().find("orders of store NORTH1 for 1:374/16.0 have waited since"), std::string::npos)
      << later.needsALook.back();
  EXPECT_NE(later.needsALook.back().find("the mailer has not sent the tosser's copy"), std::string::npos);

  // With a wait limit the copy has passed, the leaf's round fails and names the store.
  const std::string defaults = net.PathOf(south, "/etc/default/mall-round");
  WriteFile(defaults, ReadFile(defaults) + "STOREVIA_ORDER_WAIT_LIMIT=1s\n");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(net.Round(south, &output), 1) << output;
  EXPECT_NE(output.find("mall-round: step postrel failed"), std::string::npos) << output;
  EXPECT_NE(output.find("orders of store NORTH1 for 1:374/16.0 have waited since"), std::string::npos) << output;
}

}  // namespace
}  // namespace network::testing
