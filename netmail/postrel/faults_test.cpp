// The postrel program killed with SIGKILL again and again in the middle of its work on a large
// mall, then run to its end: every order and every update request reaches its destination or
// stays waiting here, duplicates are counted, and no temporary file of a killed run is left. And
// the program on a disk that fills up part way through a run: a clear message, no file damaged,
// and a later run with room again finishes the work.
//
// STOREVIA_KILL_ORDERS (default 1000 order files) and STOREVIA_KILL_UPDATES (default 200 update
// requests) set the size of the mall; STOREVIA_KILL_ROUNDS (default 3) how many times a fresh
// mall is built and worn down by kills, and STOREVIA_KILL_SECONDS (default 150) after how long
// no further round is begun.
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "malldata/netfiles.h"
#include "malldata/orderform.h"
#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/dosfs.h"
#include "platform/smalldisk_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const malldata::NodeAddress kHere = Address("1", "374", "14", "0");
const malldata::NodeAddress kNorth = Address("1", "374", "16", "0");
const malldata::NodeAddress kSouth = Address("1", "374", "18", "0");

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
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
class BusyMall {
 public:
  BusyMall(const std::string& root, int orderFiles, int updates)
      : bbs(root, kHere, {kNorth, kSouth}), orderFiles_(orderFiles) {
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
    std::vector<std::string> damaged;  // order files that are not whole order blocks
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
        CountWholeOrders(path, tally);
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
      if (order && file.find('/') == std::string::npos) CountWholeOrders(bbs.MallFile(file), tally);
      const bool sendable = file.rfind("SPOOL/", 0) == 0 ||
                            (file.size() > 4 && file.substr(file.size() - 4) == ".ILL");
      if (sendable && tally.attached.count(file) == 0) tally.unattached.push_back(file);
    }
    for (const std::string& file : FilesBelow(bbs.inbound)) {
      CountWholeOrders(bbs.inbound + "/" + file, tally);
    }
    return tally;
  }

  // What the finished mall lost (each a test failure) and how much it holds twice.
  struct Losses {
    std::vector<std::string> orders, updates;
    int duplicateOrders = 0, duplicateUpdates = 0;
    // Orders of stores that live here (received, or placed here) found more than once: a
    // received file is appended exactly once, so there are none.
    std::vector<std::string> twiceHere;
  };
  Losses Lost(const Tally& tally) const {
    Losses lost;
    for (const std::string& id : OrderIds()) {
      auto found = tally.orders.find(id);
      if (found == tally.orders.end()) {
        lost.orders.push_back(id);
      } else {
        lost.duplicateOrders += found->second - 1;
        if (found->second > 1 && id[0] == 'L') lost.twiceHere.push_back(id);
      }
    }
    for (const std::string& to : {std::string("1:374/16"), std::string("1:374/18")}) {
      const auto sent = tally.updatesTo.find(to);
      for (const std::string& code : requested) {
        const int times = sent == tally.updatesTo.end() || sent->second.count(code) == 0
                              ? 0
                              : sent->second.at(code);
        if (times == 0) lost.updates.push_back(code + " to " + to);
        lost.duplicateUpdates += std::max(times - 1, 0);
      }
    }
    return lost;
  }

  TestBbs bbs;
  std::set<std::string> requested;

 private:
  // The ids of every order the mall was given.
  std::vector<std::string> OrderIds() const {
    std::vector<std::string> ids;
    const int outgoing = orderFiles_ / 2;
    for (int i = 0; i < orderFiles_; ++i) {
      const std::string code = i < outgoing ? Code('R', i) : Code('L', i - outgoing);
      for (int n = 1; n <= 2; ++n) ids.push_back(code + "-" + std::to_string(n));
      if (i >= outgoing && (i - outgoing) % 4 == 0) ids.push_back(code + "-HERE-1");
    }
    return ids;
  }
  static void CountWholeOrders(const std::string& path, Tally& tally) {
    const std::string bytes = ReadFile(path);
    const std::string start = "\x01\r\nORDER ";
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = bytes.find("\r\n", at + start.size());
      if (bytes.compare(at, start.size(), start) != 0 || end == std::string::npos) {
        tally.damaged.push_back(path);
        break;
      }
      at = end + 2;
    }
    CountOrders(bytes, tally.orders);
  }
  static void Order(const std::string& path, const std::string& id, int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += OrderBlock(id + "-" + std::to_string(n));
    WriteFile(path, bytes);
  }

  int orderFiles_;
};

// Runs postrel on the mall of `bbs` to its end (at most five minutes), its output appended to
// `log`.
int RunToTheEnd(const TestBbs& bbs, const std::string& log) {
  ChildProcess run({platform::testing::BuiltProgram("postrel"), "--mall", bbs.mall}, log);
  return run.Wait(std::chrono::minutes(5));
}
int RunToTheEnd(const BusyMall& mall, const std::string& log) { return RunToTheEnd(mall.bbs, log); }

TEST(PostrelKillTrials, NothingLostWhereverARunIsKilled) {
  const std::string program = platform::testing::BuiltProgram("postrel");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  const int orderFiles = Setting("STOREVIA_KILL_ORDERS", 1000);
  const int updates = Setting("STOREVIA_KILL_UPDATES", 200);
  const int rounds = Setting("STOREVIA_KILL_ROUNDS", 3);

  // Later rounds only while the run so far has taken less than this, so a slow machine (or the
  // sanitizer build) still ends within its limit.
  const auto budget = std::chrono::seconds(Setting("STOREVIA_KILL_SECONDS", 150));
  const auto started = std::chrono::steady_clock::now();
  int trials = 0, duplicateOrders = 0, duplicateUpdates = 0, unattached = 0, done = 0;
  auto inTime = [&] { return std::chrono::steady_clock::now() - started < budget; };
  for (int round = 0; round < rounds && (round == 0 || inTime()); ++round, ++done) {
    TempFolder folder;
    BusyMall mall(folder.path(), orderFiles, updates);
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
    ASSERT_EQ(RunToTheEnd(mall, log), 0) << ReadFile(log);

    const BusyMall::Tally tally = mall.Count();
    EXPECT_EQ(tally.temporaries, std::vector<std::string>{}) << "left by a killed run";
    EXPECT_EQ(tally.damaged, std::vector<std::string>{});
    const BusyMall::Losses lost = mall.Lost(tally);
    EXPECT_EQ(lost.orders, std::vector<std::string>{}) << "orders lost in round " << round;
    EXPECT_EQ(lost.twiceHere, std::vector<std::string>{}) << "received orders appended twice";
    EXPECT_EQ(lost.updates, std::vector<std::string>{}) << "update requests lost";
    duplicateOrders += lost.duplicateOrders;
    duplicateUpdates += lost.duplicateUpdates;
    EXPECT_FALSE(Exists(mall.bbs.MallFile("update.log")) &&
                 !ReadFile(mall.bbs.MallFile("update.log")).empty());
    EXPECT_FALSE(Exists(mall.bbs.MallFile("UPDATE.WRK")));
    unattached += static_cast<int>(tally.unattached.size());
    std::printf("round %d of %d: %d kill trials so far, %zu orders and %zu update requests lost\n",
                round + 1, rounds, trials, lost.orders.size(), lost.updates.size());
    std::fflush(stdout);
  }
  std::printf(
      "%d kill trials over %d rounds of %d order files and %d update requests: "
      "%d orders and %d store updates sent twice, %d files made but never attached\n",
      trials, done, orderFiles, updates, duplicateOrders, duplicateUpdates, unattached);
  ::testing::Test::RecordProperty("kill_trials", trials);
  ::testing::Test::RecordProperty("duplicate_orders", duplicateOrders);
  ::testing::Test::RecordProperty("duplicate_updates", duplicateUpdates);
  EXPECT_GT(trials, done) << "no run was killed in the middle";
}

// An order form of the size the door writes (about 1.4 KB), its caller's name its id: every order
// of one store shares its first lines, as the door's do.
std::string FormOrder(const std::string& id) {
  auto field = [](const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ') + "\r\n";
  };
  const std::string rule(43, '-');
  std::string order =
      "\x01\r\n" + std::string(29, '-') + " NEW ORDER " + std::string(29, '-') +
      "\r\n\r\nBusiness: \r\n" + field("The Big Store of the Lighthouse", 80) +
      "Mailing Address: \r\n" + field("14 Harbour Road", 80) + "City/State/Zip: \r\n" +
      field("Lund, SE 22100", 80) + "Phone: \r\n" + field("046-12 34 56", 40) +
      "\r\n\r\nDate: 03-05-1994\r\nTime: 21:07:33\r\n" + "\r\n    SHIP TO:\r\nNAME: " + id +
      "\r\nADDRESS: 1 Long Street\r\nCITY/STATE/ZIP: Lund\r\nPHONE: 046-1\r\n" + rule +
      "\r\n\r\n    BILL TO:\r\nNAME: the same\r\n" + rule +
      "\r\n\r\n    METHOD OF PAYMENT:\r\n\r\nVisa\r\nCard Number: 4111111111111111\r\n" + rule +
      "\r\n\r\n    SHIPPING METHOD:\r\nU.P.S. Ground\r\n" + std::string(76, '-') +
      "\r\n===============================  ORDER FORM ================================\r\n";
  for (int item = 1; item <= 3; ++item) {
    order += "Item #  " + std::to_string(item) +
             "\r\nStockNumber : 1234      Department : Toys\r\n" +
             field("A wooden train with three carriages, painted by hand", 79) +
             "Quantity:  1  Weight:  12  Amount: $ 19.5\r\n\r\n";
  }
  return order + std::string(76, '=') + "\r\n\r\n Sub-Total   -----------------  58.5\r\n" +
         " ------------------------------------------------------\r\n" +
         " Grand Total -----------------  58.5\r\n";
}

// The orders of a store order file by id, each counted once; a block that is not one whole order
// (cut before its grand total, or two run together) is named in `torn`.
void CountFormOrders(const std::string& bytes, std::map<std::string, int>& seen,
                     std::vector<std::string>& torn) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t next = bytes.find("\r\n\x01\r\n", at);
    next = next == std::string::npos ? bytes.size() : next + 2;
    const std::string block = bytes.substr(at, next - at);
    const size_t name = block.find("\r\nNAME: ");
    const std::string id = name == std::string::npos
                               ? "?"
                               : block.substr(name + 8, block.find("\r\n", name + 8) - name - 8);
    const std::string end = " Grand Total -----------------  58.5\r\n";
    const bool whole = block.rfind("\x01\r\n", 0) == 0 && block.size() > end.size() &&
                       block.compare(block.size() - end.size(), end.size(), end) == 0 &&
                       block.find(" Grand Total") == block.size() - end.size();
    if (whole) {
      ++seen[id];
    } else {
      torn.push_back(id + " at byte " + std::to_string(at));
    }
    at = next;
  }
}

// A large received order file, and postrel killed at pieces of its append: at growing points of
// the append, with a door appending its own orders after the kill now and then, and the run that
// finishes the append killed in turn now and then. Every order ends up in the store order file
// exactly once and whole. STOREVIA_APPEND_ORDERS (default 6000) orders in the received file,
// STOREVIA_APPEND_TRIALS (default 12) kills.
TEST(PostrelAppendKillTrials, EveryReceivedOrderOnceAndWholeWhereverTheAppendIsKilled) {
  const std::string program = platform::testing::BuiltProgram("postrel");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  const int orders = Setting("STOREVIA_APPEND_ORDERS", 6000);
  const int trials = Setting("STOREVIA_APPEND_TRIALS", 12);
  std::string received;
  for (int i = 1; i <= orders; ++i) received += FormOrder("R-" + std::to_string(i));
  const std::string local = FormOrder("LOCAL-1") + FormOrder("LOCAL-2");

  int landed = 0, doorOrders = 0, finishingKilled = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempFolder folder;
    TestBbs bbs(folder.path(), kHere, {kNorth});
    bbs.AddStore("BIG", kHere);
    const std::string orderFile = bbs.MallFile("BIG.ORD"), log = folder.path() + "/postrel.log";
    WriteFile(orderFile, local);
    WriteFile(bbs.inbound + "/BIG.ORD", received);
    // Killed once the store order file holds this part of the append: from the first pieces to
    // the last.
    const size_t killAt = local.size() + received.size() * (trial + 1) / (trials + 1);
    {
      ChildProcess run({program, "--mall", bbs.mall}, log);
      ASSERT_TRUE(run.started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      std::error_code error;
      while (run.Wait(milliseconds(0)) == -1 && std::chrono::steady_clock::now() < deadline) {
        if (fs::file_size(orderFile, error) >= killAt && !error) {
          run.Kill();
          ++landed;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
    std::vector<std::string> door;
    if (trial % 2 == 1) {
      for (int n = 1; n <= 2; ++n) {
        door.push_back("DOOR-" + std::to_string(trial) + "-" + std::to_string(n));
        ASSERT_TRUE(malldata::AppendTextLocked(DosPath(orderFile), FormOrder(door.back())));
      }
      doorOrders += 2;
    }
    if (trial % 3 == 2) {
      // The run that finishes the append, killed a moment after it starts.
      ChildProcess run({program, "--mall", bbs.mall}, log);
      if (run.Wait(milliseconds(2 + trial)) == -1) {
        run.Kill();
        ++finishingKilled;
      }
    }
    ASSERT_EQ(RunToTheEnd(bbs, log), 0) << ReadFile(log);

    std::map<std::string, int> seen;
    std::vector<std::string> torn;
    CountFormOrders(ReadFile(orderFile), seen, torn);
    EXPECT_EQ(torn, std::vector<std::string>{}) << "torn blocks";
    std::vector<std::string> wrong;
    auto expectOnce = [&](const std::string& id) {
      auto found = seen.find(id);
      if (found == seen.end() || found->second != 1) {
        wrong.push_back(id + " x" + std::to_string(found == seen.end() ? 0 : found->second));
      }
    };
    for (int i = 1; i <= orders; ++i) expectOnce("R-" + std::to_string(i));
    for (const char* id : {"LOCAL-1", "LOCAL-2"}) expectOnce(id);
    for (const std::string& id : door) expectOnce(id);
    EXPECT_EQ(wrong.size(), 0u) << "not exactly once: "
                                << ::testing::PrintToString(std::vector<std::string>(
                                       wrong.begin(),
                                       wrong.begin() + std::min<size_t>(wrong.size(), 10)));
    EXPECT_EQ(seen.size(), static_cast<size_t>(orders) + 2 + door.size());
    EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
    EXPECT_FALSE(Exists(bbs.MallFile("APPENDS")));
  }
  std::printf(
      "%d kills of %d trials at pieces of the append of %d orders (%zu bytes); %d door "
      "orders appended after a kill, %d finishing runs killed in turn\n",
      landed, trials, orders, received.size(), doorOrders, finishingKilled);
  ::testing::Test::RecordProperty("append_kills", landed);
  EXPECT_GT(landed, 0) << "no run was killed in the middle of its append";
}

// Every file below `folder` with its bytes, the run lock aside.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& file : FilesBelow(folder)) {
    if (file.find("POSTREL.LCK") == std::string::npos)
      contents[file] = ReadFile(folder + "/" + file);
  }
  return contents;
}

// The bytes the disk has free.
size_t FreeBytes(const std::string& folder) {
  struct statvfs disk;
  return ::statvfs(folder.c_str(), &disk) == 0 ? disk.f_bavail * disk.f_frsize : 0;
}

TEST(PostrelFullDisk, AClearMessageNothingDamagedAndTheNextRunFinishes) {
  if (access(platform::testing::BuiltProgram("postrel").c_str(), X_OK) != 0)
    GTEST_SKIP() << "postrel is not built";
  constexpr int kOrderFiles = 40, kUpdates = 10;
  // The room a whole run takes, on a disk of its own.
  size_t needed = 0;
  {
    platform::testing::SmallDisk disk(size_t{4} << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TempFolder outside;
    BusyMall mall(disk.path() + "/bbs", kOrderFiles, kUpdates);
    const size_t before = FreeBytes(disk.path());
    ASSERT_EQ(RunToTheEnd(mall, outside.path() + "/postrel.log"), 0);
    needed = before - FreeBytes(disk.path());
  }
  // Less room than that when the run starts: none, or enough for the first steps or most of it.
  for (size_t room : {size_t{0}, needed / 4, needed / 2, needed * 7 / 8}) {
    SCOPED_TRACE(room);
    platform::testing::SmallDisk disk(size_t{4} << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TempFolder outside;
    const std::string log = outside.path() + "/postrel.log";
    BusyMall mall(disk.path() + "/bbs", kOrderFiles, kUpdates);
    const std::map<std::string, std::string> before = Contents(disk.path() + "/bbs");
    ASSERT_TRUE(disk.Fill(room));

    ChildProcess run({platform::testing::BuiltProgram("postrel"), "--mall", mall.bbs.mall}, log);
    EXPECT_EQ(run.Wait(std::chrono::minutes(2)), 1);
    const std::string said = ReadFile(log);
    EXPECT_NE(said.find("postrel: "), std::string::npos) << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    const size_t error = said.find("postrel: ");
    std::printf("%zu of %zu bytes free: %s\n", room, needed,
                error == std::string::npos
                    ? ""
                    : said.substr(error, said.find('\n', error) - error).c_str());
    if (room == 0) {
      EXPECT_EQ(Contents(disk.path() + "/bbs"), before);
    }
    const BusyMall::Tally tally = mall.Count();
    EXPECT_EQ(tally.damaged, std::vector<std::string>{});
    EXPECT_EQ(tally.temporaries, std::vector<std::string>{});
    EXPECT_EQ(mall.Lost(tally).orders, std::vector<std::string>{});

    ASSERT_TRUE(disk.Free());
    ASSERT_EQ(RunToTheEnd(mall, log), 0) << ReadFile(log);
    const BusyMall::Tally finished = mall.Count();
    EXPECT_EQ(finished.damaged, std::vector<std::string>{});
    EXPECT_EQ(mall.Lost(finished).orders, std::vector<std::string>{});
    EXPECT_EQ(mall.Lost(finished).updates, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace postrel
