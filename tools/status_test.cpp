// mallutil status against malls in known states: made by real postrel runs on a test BBS, then
// moved on as the tosser and the mailer move them (a message marked Sent, a message gone, a copy
// in the tosser's folder), and read at a time later than the wait limit.
#include "tools/status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>

#include "malldata/orderform.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/runrecord.h"
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "malldata/netfiles.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/screen.h"
#include "platform/builtprogram_testing.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/processes.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using namespace postrel::testing;

const malldata::NodeAddress kSouth{"1", "374", "17", "0"};

std::string OrderText(const std::string& id) {
  return "\x01\r\n---- NEW ORDER ----\r\nDate: 01-02-2027\r\nTime: 08:30:00\r\nOrder: " + id + "\r\n";
}

class MallStatusTest : public ::testing::Test {
 public:
  MallStatusTest() : bbs(folder.path(), kHere, {kNorth}), clock(kMarch5) {
    settings.netmailFirst = "2";
    settings.tosserCopies = folder.path() + "/packets";
    fs::create_directories(settings.tosserCopies);
    bbs.AddStore("HOME1", kHere);
    bbs.AddStore("NORTH1", kNorth);
  }

  // A postrel run as the program makes it, its record left as the program leaves it.
  postrel::RunOutcome Postrel() {
    postrel::RunOutcome outcome = postrel::RunPostrel(bbs.mall, clock, screen, settings);
    EXPECT_TRUE(postrel::WriteRunRecord(bbs.mall, clock.Now(), outcome));
    return outcome;
  }
  void Order(const std::string& code, const std::string& id) {
    ASSERT_TRUE(malldata::AppendTextLocked(platform::DosPath(bbs.MallFile(code + ".ORD")), OrderText(id)));
  }
  // Read `hours` after now.
  MallStatus Status(int hours = 0) {
    platform::Result<MallStatus> status =
        ReadMallStatus(bbs.mall, settings, {.now = std::time(nullptr) + hours * 3600});
    EXPECT_TRUE(status) << (status ? "" : status.failure().detail);
    return status ? *status : MallStatus{};
  }
  const StoreStatus& Store(const MallStatus& status, const std::string& code) {
    for (const StoreStatus& s : status.stores) {
      if (s.code == code) return s;
    }
    throw std::out_of_range(code);
  }
  void SetAttributes(int message, uint16_t attributes) {
    const std::string path = bbs.netmail + "/" + std::to_string(message) + ".msg";
    std::string bytes = ReadFile(path);
    bytes[186] = static_cast<char>(attributes & 0xff);
    bytes[187] = static_cast<char>(attributes >> 8);
    WriteFile(path, bytes);
  }

  TempFolder folder;
  TestBbs bbs;
  platform::TestClock clock;
  postrel::RecordingScreen screen;
  platform::Settings settings;
};

TEST_F(MallStatusTest, AQuietMallIsWellAndOrdersForItsOwnStoresAreCountedWithTheOldest) {
  Order("HOME1", "a");
  Order("HOME1", "b");
  ASSERT_EQ(Postrel().exitStatus, 0);
  const MallStatus status = Status(48);
  EXPECT_TRUE(status.needsALook.empty()) << status.needsALook[0];
  ASSERT_TRUE(status.lastRun);
  EXPECT_EQ(status.lastRun->exitStatus, 0);
  const StoreStatus& home = Store(status, "HOME1");
  EXPECT_TRUE(home.homedHere);
  EXPECT_EQ(home.ordersWaiting, 2);
  EXPECT_EQ(home.oldestWaiting, "01-02-2027 08:30:00");
  EXPECT_TRUE(Store(status, "NORTH1").homeInNodeList);
  EXPECT_NE(StatusText(status).find("All is well."), std::string::npos);
}

struct WayCase {
  const char* what;
  std::function<void(MallStatusTest&, int message)> move;  // what the tosser or mailer did
  std::string where;
};

TEST_F(MallStatusTest, AnOrderOnItsWayIsShownWhereItIsAndNeedsALookOnceOverdue) {
  Order("NORTH1", "n1");
  ASSERT_EQ(Postrel().exitStatus, 0);
  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const int message = messages[0].number;
  const MallStatus now = Status();
  ASSERT_EQ(Store(now, "NORTH1").onTheirWay.size(), 1u);
  EXPECT_EQ(Store(now, "NORTH1").onTheirWay[0].where, "spooled");
  EXPECT_EQ(Store(now, "NORTH1").onTheirWay[0].orders, 1);
  EXPECT_TRUE(now.needsALook.empty()) << now.needsALook[0];

  // Past the wait limit it needs a look, in the words of postrel's own run.
  const MallStatus later = Status(25);
  ASSERT_EQ(later.needsALook.size(), 1u);
  EXPECT_NE(later.needsALook[0].find("orders of store NORTH1 for 1:374/16.0 have waited since"), std::string::npos)
      << later.needsALook[0];
  EXPECT_NE(later.needsALook[0].find("the tosser has not taken its message yet"), std::string::npos);
  const std::string spooled = Store(now, "NORTH1").onTheirWay[0].file;
  EXPECT_NE(spooled.find("/NORTH1.1-374-14-"), std::string::npos) << "the name it travels under: " << spooled;
  const std::string copy = settings.tosserCopies + "/" + fs::path(spooled).filename().string();

  // As the tosser and the mailer move it on, in turn; the orders are counted once wherever they are.
  const std::vector<WayCase> cases{
      {"the tosser copied the file and marked the message Sent",
       [&](MallStatusTest& t, int m) {
         fs::copy_file(spooled, copy);
         t.SetAttributes(m, 0x0199);
       },
       "with the tosser"},
      {"the mailer sent the tosser's copy", [&](MallStatusTest&, int) { fs::remove(copy); }, ""},
      {"the message is gone before the next run: the spooled file is the mailer's",
       [](MallStatusTest& t, int m) { fs::remove(t.bbs.netmail + "/" + std::to_string(m) + ".msg"); },
       "with the mailer"},
  };
  for (const WayCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.move(*this, message);
    const std::vector<OrdersOnTheirWay> ways = Store(Status(), "NORTH1").onTheirWay;
    ASSERT_EQ(ways.size(), c.where.empty() ? 0u : 1u);
    if (!c.where.empty()) {
      EXPECT_EQ(ways[0].where, c.where);
      EXPECT_EQ(ways[0].orders, 1);
    }
  }
}

// A tosser whose folder of copies is not known: a spooled file whose message it marked Sent is
// all there is to show.
TEST_F(MallStatusTest, WithoutTheTossersFolderASpooledFileMarkedSentIsShownWithTheTosser) {
  settings.tosserCopies.clear();
  Order("NORTH1", "n1");
  ASSERT_EQ(Postrel().exitStatus, 0);
  ASSERT_EQ(bbs.Messages().size(), 1u);
  SetAttributes(bbs.Messages()[0].number, 0x0199);
  const std::vector<OrdersOnTheirWay> ways = Store(Status(), "NORTH1").onTheirWay;
  ASSERT_EQ(ways.size(), 1u);
  EXPECT_EQ(ways[0].where, "with the tosser");
}

// The stuck case of a leaf whose tosser sends file attaches direct to a home its mailer never
// calls: the copy waits in the tosser's folder and every postrel run says all is done.
// The copy has the plain name of older programs, or the one postrel gives the files it sends (the
// sender's address and a serial after the store code).
class StrandedOrderTest : public MallStatusTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StrandedOrderTest, AnOrderStrandedWithTheTosserForAHomeOutsideTheNodeListNeedsALook) {
  bbs.AddStore("SOUTH1", kSouth);
  WriteFile(settings.tosserCopies + "/" + GetParam(), OrderText("s1") + OrderText("s2"));
  ASSERT_EQ(Postrel().exitStatus, 0);
  const MallStatus fresh = Status();
  EXPECT_TRUE(fresh.needsALook.empty());
  const StoreStatus& south = Store(fresh, "SOUTH1");
  EXPECT_FALSE(south.homeInNodeList);
  ASSERT_EQ(south.onTheirWay.size(), 1u);
  EXPECT_EQ(south.onTheirWay[0].where, "with the tosser");
  EXPECT_EQ(south.onTheirWay[0].orders, 2);

  const MallStatus stuck = Status(30);
  ASSERT_EQ(stuck.needsALook.size(), 1u);
  EXPECT_NE(stuck.needsALook[0].find("orders of store SOUTH1 for 1:374/17.0 have waited since"), std::string::npos)
      << stuck.needsALook[0];
  EXPECT_NE(stuck.needsALook[0].find("the mailer has not sent the tosser's copy"), std::string::npos);
  EXPECT_NE(StatusText(stuck).find("(not in node.dat: reached through a hub, if at all)"), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Names, StrandedOrderTest,
                         ::testing::Values("SOUTH1.ORD", "SOUTH1.1-374-14-66A1B2C3.ORD"));

TEST_F(MallStatusTest, RefusalsOfTheLastRunAndTheirQuarantinedFilesNeedALookWithTheirReasons) {
  // An update archive of a store homed here, and an order file for a store this mall lacks.
  WriteFile(bbs.MallFile("HOME1.STR"), "store record of HOME1, as a peer would have it");
  WriteFile(bbs.inbound + "/LOST9.ORD", OrderText("lost"));
  WriteFile(bbs.inbound + "/01020304.ILL", "not a ZIP archive");
  bbs.RequestUpdate("HOME1");
  bbs.RequestUpdate("HOME1");
  // The update requests wait while a run cannot read the node list.
  const std::string nodeList = ReadFile(bbs.MallFile("node.dat"));
  WriteFile(bbs.MallFile("node.dat"), "1\r\n374\r\n");
  EXPECT_EQ(Postrel().exitStatus, 1);
  WriteFile(bbs.MallFile("node.dat"), nodeList);
  EXPECT_EQ(Store(Status(), "HOME1").updateRequests, 2);

  const postrel::RunOutcome outcome = Postrel();
  EXPECT_EQ(outcome.exitStatus, 1);
  const MallStatus status = Status();
  ASSERT_TRUE(status.lastRun);
  EXPECT_EQ(status.lastRun->exitStatus, 1);
  EXPECT_EQ(status.lastRun->problems.size(), outcome.errors.size());
  ASSERT_EQ(status.quarantined.size(), 1u);
  EXPECT_EQ(status.quarantined[0].file, "01020304.ILL");
  EXPECT_NE(status.quarantined[0].reason.find("01020304.ILL"), std::string::npos) << status.quarantined[0].reason;
  ASSERT_EQ(status.leftInInbound.size(), 1u);
  EXPECT_NE(status.leftInInbound[0].find("LOST9.ORD"), std::string::npos);
  EXPECT_EQ(status.needsALook.size(), 3u);

  const Json json = StatusJson(status);
  EXPECT_EQ(json["lastRun"]["exitStatus"], 1);
  EXPECT_EQ(json["quarantined"][0]["file"], "01020304.ILL");
  EXPECT_EQ(json["needsALook"].size(), 3u);
}

TEST_F(MallStatusTest, TheProgramSaysWithItsExitStatusWhetherAnythingNeedsALook) {
  const std::string mallutil = platform::testing::BuiltProgram("mallutil");
  // mallutil with `args`, its settings ("NAME=value") given through env(1), so this process's
  // own environment stays as it is.
  auto run = [&](const std::vector<std::string>& args, std::string* out,
                 const std::vector<std::string>& environment = {}) {
    const std::string log = folder.path() + "/out";
    platform::RealProcesses processes;
    std::vector<std::string> argv{"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(mallutil);
    argv.insert(argv.end(), args.begin(), args.end());
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int status = processes.Run({argv, folder.path(), -1, fd, fd});
    ::close(fd);
    *out = ReadFile(log);
    return status;
  };
  std::string out;
  EXPECT_EQ(run({"status", bbs.mall}, &out), 1) << out;  // no run recorded yet
  EXPECT_NE(out.find("postrel has not run on this mall yet"), std::string::npos) << out;
  ASSERT_EQ(Postrel().exitStatus, 0);
  EXPECT_EQ(run({"status", bbs.mall}, &out), 0) << out;
  EXPECT_EQ(run({"status", "--json", bbs.mall}, &out), 0) << out;
  EXPECT_EQ(Json::parse(out)["needsALook"].size(), 0u);
  // A copy with the tosser ten seconds old, against the wait limit postrel uses too.
  const std::string copy = settings.tosserCopies + "/NORTH1.ORD";
  WriteFile(copy, OrderText("late"));
  const struct timeval tenSecondsAgo[2] = {{std::time(nullptr) - 10, 0}, {std::time(nullptr) - 10, 0}};
  ASSERT_EQ(::utimes(copy.c_str(), tenSecondsAgo), 0);
  const std::string tosser = "STOREVIA_TOSSER_COPIES=" + settings.tosserCopies;
  for (const auto& [limit, status] : std::vector<std::pair<const char*, int>>{{"5s", 1}, {"1h", 0}}) {
    EXPECT_EQ(run({"status", bbs.mall}, &out,
                  {tosser, std::string("STOREVIA_ORDER_WAIT_LIMIT=") + limit}),
              status)
        << limit << ":\n"
        << out;
  }
  // A limit postrel would refuse is refused here too, in its words.
  for (const char* limit : {"1.5h", "1w"}) {
    EXPECT_EQ(run({"status", bbs.mall}, &out,
                  {tosser, std::string("STOREVIA_ORDER_WAIT_LIMIT=") + limit}),
              1)
        << limit;
    EXPECT_NE(out.find("STOREVIA_ORDER_WAIT_LIMIT must be"), std::string::npos) << limit << ":\n" << out;
  }
  EXPECT_EQ(run({"status", bbs.mall, "--bogus"}, &out), 2);
  EXPECT_NE(out.find("usage: mallutil"), std::string::npos);
  EXPECT_EQ(run({"status", folder.path() + "/nowhere"}, &out), 1);
  EXPECT_NE(out.find("MAIL.CFG"), std::string::npos) << out;
}

}  // namespace
}  // namespace tools
