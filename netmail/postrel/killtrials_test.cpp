// The postrel program killed with SIGKILL again and again in the middle of its work on a large
// mall, then run to its end: every order and every update request reaches its destination or
// stays waiting here, duplicates are counted, and no temporary file of a killed run is left.
//
// STOREVIA_KILL_ORDERS (default 1000 order files) and STOREVIA_KILL_UPDATES (default 200 update
// requests) set the size of the mall; STOREVIA_KILL_ROUNDS (default 3) how many times a fresh
// mall is built and worn down by kills.
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/testmall.h"

namespace postrel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const malldata::NodeAddress kHere = Address("1", "374", "14", "0");
const malldata::NodeAddress kNorth = Address("1", "374", "16", "0");
const malldata::NodeAddress kSouth = Address("1", "374", "18", "0");

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string PostrelProgram() {
  const char* build = std::getenv("STOREVIA_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/netmail/postrel/postrel";
}

std::string Code(char kind, int number) {
  char code[16];
  std::snprintf(code, sizeof code, "%c%05d", kind, number);
  return code;
}

std::string OrderBlock(const std::string& id) { return "\x01\r\nORDER " + id + "\r\n"; }

// Every "ORDER <id>" line of an order file, counted into `seen`.
void CountOrders(const std::string& bytes, std::map<std::string, int>& seen) {
  static const std::regex line("ORDER ([A-Z0-9-]+)");
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) {
    ++seen[(*it)[1].str()];
  }
}

// The names of an update archive's entries; empty when it cannot be opened.
std::vector<std::string> EntryNames(const std::string& path) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)) {
      names.push_back(name);
    }
  }
  zip_discard(archive);
  return names;
}

// A mall with `orderFiles` order files (half of them of stores living on other BBSes, waiting to
// go out; half received for stores living here, in the inbound folder) and `updates` requests in
// the update log.
class KillMall {
 public:
  KillMall(const std::string& root, int orderFiles, int updates)
      : bbs(root, kHere, {kNorth, kSouth}) {
    const int outgoing = orderFiles / 2, incoming = orderFiles - outgoing;
    for (int i = 0; i < outgoing; ++i) {
      const std::string code = Code('R', i);
      bbs.AddStore(code, kNorth);
      Order(bbs.MallFile(code + ".ORD"), code, 2);
    }
    std::string log;
    for (int i = 0; i < incoming; ++i) {
      const std::string code = Code('L', i);
      bbs.AddStore(code, kHere);
      if (i % 4 == 0) Order(bbs.MallFile(code + ".ORD"), code + "-HERE", 1);
      Order(bbs.inbound + "/" + code + ".ORD", code, 2);
    }
    for (int i = 0; i < updates; ++i) {
      const std::string code = Code('U', i);
      bbs.AddStore(code, kHere);
      requested.insert(code);
      log += code + "\r\n";
    }
    WriteFile(bbs.MallFile("update.log"), log);
  }

  // What the mall holds once a run has ended: orders by id, the stores each BBS of the node list
  // was sent, and what is left over.
  struct Tally {
    std::map<std::string, int> orders;
    std::map<std::string, std::map<std::string, int>> updatesTo;  // address -> code -> times
    std::set<std::string> attached;                               // below the mall directory
    std::vector<std::string> temporaries, unattached;
  };

  Tally Count() const {
    Tally tally;
    for (const TestBbs::Message& message : bbs.Messages()) {
      const std::string& subject = message.header.subject;
      if (subject.compare(0, bbs.mall.size() + 1, bbs.mall + "/") != 0) continue;
      const std::string relative = subject.substr(bbs.mall.size() + 1);
      tally.attached.insert(relative);
      const std::string path = bbs.MallFile(relative);
      if (!Exists(path)) continue;  // an attachment lost: its orders are missing from the tally
      if (relative.size() > 4 && relative.substr(relative.size() - 4) == ".ORD") {
        CountOrders(ReadFile(path), tally.orders);
        continue;
      }
      const std::string to = std::to_string(message.header.destZone) + ":" +
                             std::to_string(message.header.destNet) + "/" +
                             std::to_string(message.header.destNode);
      for (const std::string& entry : EntryNames(path)) {
        if (entry.size() > 4 && entry.substr(entry.size() - 4) == ".INF") {
          ++tally.updatesTo[to][entry.substr(0, entry.size() - 4)];
        }
      }
    }
    static const std::regex temporary(R"(.*~|.*\.ILL\.[A-Za-z0-9]{6})");
    for (const std::string& folder : {bbs.mall, bbs.netmail, bbs.inbound}) {
      for (const std::string& file : FilesBelow(folder)) {
        if (std::regex_match(file, temporary)) tally.temporaries.push_back(folder + "/" + file);
      }
    }
    for (const std::string& file : FilesBelow(bbs.mall)) {
      const bool order = file.size() > 4 && file.substr(file.size() - 4) == ".ORD";
      if (order && file.find('/') == std::string::npos) CountOrders(ReadFile(bbs.MallFile(file)),
                                                                    tally.orders);
      const bool sendable = file.rfind("SPOOL/", 0) == 0 ||
                            (file.size() > 4 && file.substr(file.size() - 4) == ".ILL");
      if (sendable && tally.attached.count(file) == 0) tally.unattached.push_back(file);
    }
    for (const std::string& file : FilesBelow(bbs.inbound)) {
      CountOrders(ReadFile(bbs.inbound + "/" + file), tally.orders);
    }
    return tally;
  }

  // The ids of every order the mall was given.
  std::vector<std::string> OrderIds(int orderFiles) const {
    std::vector<std::string> ids;
    const int outgoing = orderFiles / 2;
    for (int i = 0; i < orderFiles; ++i) {
      const std::string code = i < outgoing ? Code('R', i) : Code('L', i - outgoing);
      for (int n = 1; n <= 2; ++n) ids.push_back(code + "-" + std::to_string(n));
      if (i >= outgoing && (i - outgoing) % 4 == 0) ids.push_back(code + "-HERE-1");
    }
    return ids;
  }

  TestBbs bbs;
  std::set<std::string> requested;

 private:
  static void Order(const std::string& path, const std::string& id, int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += OrderBlock(id + "-" + std::to_string(n));
    WriteFile(path, bytes);
  }
};

TEST(PostrelKillTrials, NothingLostWhereverARunIsKilled) {
  const std::string program = PostrelProgram();
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  const int orderFiles = Setting("STOREVIA_KILL_ORDERS", 1000);
  const int updates = Setting("STOREVIA_KILL_UPDATES", 200);
  const int rounds = Setting("STOREVIA_KILL_ROUNDS", 3);

  int trials = 0, duplicateOrders = 0, duplicateUpdates = 0, unattached = 0;
  for (int round = 0; round < rounds; ++round) {
    TempFolder folder;
    KillMall mall(folder.path(), orderFiles, updates);
    const std::string log = folder.path() + "/postrel.log";
    // Kill points from a few milliseconds on, growing by a third each time and offset each round,
    // so they fall on every step of the run: the early steps are done again by every run until
    // the update log is finished, the later ones are reached as the delay grows.
    double delay = 2.0 + round;
    int status = -1;
    for (int attempt = 0; status == -1 && attempt < 60; ++attempt) {
      ChildProcess run({program, "--mall", mall.bbs.mall}, log);
      ASSERT_TRUE(run.started());
      status = run.Wait(milliseconds(static_cast<int>(delay)));
      if (status == -1) {
        run.Kill();
        ++trials;
      }
      delay *= 1.33;
    }
    // Then to the end: the last trial may have been the run that finished.
    ChildProcess last({program, "--mall", mall.bbs.mall}, log);
    ASSERT_EQ(last.Wait(std::chrono::minutes(5)), 0) << ReadFile(log);

    const KillMall::Tally tally = mall.Count();
    EXPECT_EQ(tally.temporaries, std::vector<std::string>{}) << "left by a killed run";
    std::vector<std::string> lost;
    for (const std::string& id : mall.OrderIds(orderFiles)) {
      auto found = tally.orders.find(id);
      if (found == tally.orders.end()) {
        lost.push_back(id);
      } else {
        duplicateOrders += found->second - 1;
      }
    }
    EXPECT_EQ(lost, std::vector<std::string>{}) << "orders lost in round " << round;
    for (const std::string& to : {std::string("1:374/16"), std::string("1:374/18")}) {
      std::vector<std::string> missing;
      for (const std::string& code : mall.requested) {
        const auto sent = tally.updatesTo.find(to);
        const int times = sent == tally.updatesTo.end() || sent->second.count(code) == 0
                              ? 0
                              : sent->second.at(code);
        if (times == 0) missing.push_back(code);
        duplicateUpdates += std::max(times - 1, 0);
      }
      EXPECT_EQ(missing, std::vector<std::string>{}) << "update requests lost for " << to;
    }
    EXPECT_FALSE(Exists(mall.bbs.MallFile("update.log")) &&
                 !ReadFile(mall.bbs.MallFile("update.log")).empty());
    EXPECT_FALSE(Exists(mall.bbs.MallFile("UPDATE.WRK")));
    unattached += static_cast<int>(tally.unattached.size());
  }
  std::printf("%d kill trials over %d rounds of %d order files and %d update requests: "
              "%d orders and %d store updates sent twice, %d files made but never attached\n",
              trials, rounds, orderFiles, updates, duplicateOrders, duplicateUpdates, unattached);
  testing::Test::RecordProperty("kill_trials", trials);
  testing::Test::RecordProperty("duplicate_orders", duplicateOrders);
  testing::Test::RecordProperty("duplicate_updates", duplicateUpdates);
  EXPECT_GT(trials, rounds) << "no run was killed in the middle";
}

}  // namespace
}  // namespace postrel
