// Received order files through a whole run: checked before anything is appended, appended exactly
// once whatever moment a run stopped at, and what is no file in the inbound named.
#include "netmail/postrel/receiveorders.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "malldata/orderform.h"
#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/orderfilecheck.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/filelock.h"
#include "platform/smalldisk_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

// An order as the door writes it: the same first lines for every order of a store.
std::string Order(const std::string& who) {
  return "\x01\r\n---- NEW ORDER ----\r\n\r\nBusiness: \r\nToy Barn\r\nName: " + who + "\r\n" +
         " Grand Total -----------------  12.5\r\n";
}

std::string Orders(const std::string& who, int count) {
  std::string orders;
  for (int i = 1; i <= count; ++i) orders += Order(who + " " + std::to_string(i));
  return orders;
}

class ReceiveOrdersTest : public PostrelRunTest {
 protected:
  ReceiveOrdersTest() {
    for (const char* code : {"HOME1", "HOME2"}) bbs.AddStore(code, kHere);
  }
  std::string Local(const std::string& code) const { return bbs.MallFile(code + ".ORD"); }
  std::string Inbound(const std::string& name) const { return bbs.inbound + "/" + name; }
};

struct RefusedCase {
  const char* what;
  std::string bytes;
  std::string limit;  // STOREVIA_ORDER_LIMIT
  const char* reason;
};

TEST_F(ReceiveOrdersTest, WhatIsNotOrderBlocksIsQuarantinedWithTheReasonAndTheRestIsTaken) {
  std::mt19937 random(6);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const RefusedCase cases[] = {
      {"random_bytes", noise, "", "it is not order blocks"},
      {"a_letter", "Dear sysop,\r\nplease send the orders again.\r\n", "",
       "it does not begin with an order's 0x01 line"},
      {"over_the_limit", Orders("far caller", 40), "1K", "more than the limit of 1024 bytes"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    settings.orderLimit = c.limit;
    WriteFile(Local("HOME1"), Order("local"));
    WriteFile(Inbound("HOME1.ORD"), c.bytes);
    WriteFile(Inbound("HOME2.ORD"), Order("for HOME2"));
    std::filesystem::remove(Local("HOME2"));
    std::filesystem::remove_all(bbs.MallFile("QUARANTN"));
    RunOutcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    ASSERT_EQ(outcome.errors.size(), 1u) << ::testing::PrintToString(outcome.errors);
    EXPECT_NE(outcome.errors[0].find(bbs.inbound + "/HOME1.ORD: "), std::string::npos);
    EXPECT_NE(outcome.errors[0].find(c.reason), std::string::npos) << outcome.errors[0];
    EXPECT_NE(outcome.errors[0].find("nothing appended, moved to"), std::string::npos);
    EXPECT_TRUE(screen.Contains(c.reason));
    EXPECT_EQ(ReadFile(Local("HOME1")), Order("local"));
    EXPECT_EQ(ReadFile(bbs.MallFile("QUARANTN/HOME1.ORD")), c.bytes) << "kept as it came";
    EXPECT_EQ(ReadFile(Local("HOME2")), Order("for HOME2"))
        << "the next file is taken all the same";
    EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
  }
}

TEST_F(ReceiveOrdersTest, WhatIsNoFileUnderAReceivedNameIsNamedLeftAndNeverOpened) {
  ASSERT_EQ(::mkfifo(Inbound("HOME1.ORD").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Inbound("03053307.ILL").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(Inbound("HOME2.ORD").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/no/such/file", Inbound("HOME2.ORD.1").c_str()), 0);
  WriteFile(Inbound("HOME1.ORD.1"), Order("after the FIFO"));
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::vector<std::string> expected{
      bbs.inbound + "/03053307.ILL: a FIFO, not a file; left in the inbound folder, never opened",
      bbs.inbound + "/HOME1.ORD: a FIFO, not a file; left in the inbound folder, never opened",
      bbs.inbound + "/HOME2.ORD: a folder, not a file; left in the inbound folder, never opened",
      bbs.inbound +
          "/HOME2.ORD.1: a symbolic link to nothing, not a file; left in the inbound folder, "
          "never opened"};
  EXPECT_EQ(outcome.errors, expected);
  EXPECT_EQ(ReadFile(Local("HOME1")), Order("after the FIFO"));
  for (const char* name : {"HOME1.ORD", "03053307.ILL", "HOME2.ORD", "HOME2.ORD.1"}) {
    struct stat st;
    EXPECT_EQ(::lstat(Inbound(name).c_str(), &st), 0) << name << " stays";
  }
}

// A store order file with wider rights (0644 from an older install, a restore or a copy) is
// owner-only once postrel has appended received orders to it, as after a door's append.
TEST_F(ReceiveOrdersTest, AnOrderFileOthersCouldReadIsOwnerOnlyAfterTheAppend) {
  WriteFile(Local("HOME1"), Order("local"));
  ASSERT_EQ(::chmod(Local("HOME1").c_str(), 0644), 0);
  WriteFile(Inbound("HOME1.ORD"), Order("far caller"));
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(Local("HOME1")), Order("local") + Order("far caller"));
  struct stat st;
  ASSERT_EQ(::stat(Local("HOME1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The state a run leaves when it is stopped while appending: its note in the journal, `kept`
// bytes of the received text in the store order file, and then whatever a door appended.
class StoppedAppendTest : public ReceiveOrdersTest {
 protected:
  void StopAppendingAt(const std::string& received, size_t kept) {
    WriteFile(Inbound("HOME1.ORD"), received);
    Result<MallSite> site = LoadSite(bbs.mall, settings);
    ASSERT_TRUE(site);
    AppendJournal journal(*site);
    Result<platform::FileHandle> file = OpenReceivedFile(DosPath(Inbound("HOME1.ORD")));
    ASSERT_TRUE(file);
    const size_t before = ReadFile(Local("HOME1")).size();
    ASSERT_TRUE(journal.Append(*file, site->File("HOME1.ORD")));
    std::filesystem::resize_file(Local("HOME1"), before + kept);
    // The journal is left as it is, not settled: the run stops here.
  }
  void DoorAppends(const std::string& order) {
    ASSERT_TRUE(malldata::AppendTextLocked(DosPath(Local("HOME1")), order));
  }
};

struct StopCase {
  const char* what;
  size_t kept;     // bytes of the received text in the file when the run stopped
  int doorOrders;  // orders a door appended after the stop
};

TEST_F(StoppedAppendTest, TheNextRunMakesEveryAppendWholeAndOnceWithTheDoorsOrdersAfterIt) {
  const std::string old = Orders("local", 2);
  const std::string received = Orders("received", 3);
  const size_t oneOrder = Order("received 1").size();
  const StopCase cases[] = {
      {"before_the_first_byte", 0, 0},
      {"before_the_first_byte_a_door_appended", 0, 2},
      {"inside_the_first_line", 1, 1},
      {"inside_an_order", oneOrder + 20, 0},
      {"inside_an_order_a_door_appended", oneOrder + 20, 2},
      // The door's order then shares its first lines with the received one that was to follow.
      {"between_two_orders_a_door_appended", oneOrder, 1},
      {"one_byte_short", received.size() - 1, 1},
      {"whole_but_not_settled", received.size(), 0},
      {"whole_but_not_settled_a_door_appended", received.size(), 2},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Local("HOME1"), old);
    StopAppendingAt(received, c.kept);
    const std::string door = Orders("door", c.doorOrders);
    for (int i = 1; i <= c.doorOrders; ++i) DoorAppends(Order("door " + std::to_string(i)));

    RecordingScreen screen;
    RunOutcome outcome = RunPostrel(bbs.mall, clock, screen, settings);
    ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
    EXPECT_EQ(ReadFile(Local("HOME1")), old + received + door);
    EXPECT_TRUE(FilesBelow(bbs.inbound).empty()) << "appended once: by the finishing run";
    EXPECT_FALSE(Exists(bbs.MallFile("APPENDS")));
    EXPECT_EQ(screen.Contains("Finishing the append of HOME1.ORD to HOME1.ORD"),
              c.kept < received.size());
  }
}

// An owner who took the orders after the stop took part of the append with them: the whole is
// appended again, at the end of the file the door started since.
TEST_F(StoppedAppendTest, AFileTakenAwayAfterTheStopGetsTheWholeAppendAgain) {
  WriteFile(Local("HOME1"), Order("local"));
  const std::string received = Orders("received", 3);
  StopAppendingAt(received, 100);
  ASSERT_TRUE(platform::DeleteLockedFile(DosPath(Local("HOME1"))));
  DoorAppends(Order("door"));
  RecordingScreen screen;
  RunOutcome outcome = RunPostrel(bbs.mall, clock, screen, settings);
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(Local("HOME1")), Order("door") + received);
  EXPECT_TRUE(screen.Contains("Appending HOME1.ORD to HOME1.ORD again, whole"));
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
}

// The run that finishes a stopped append is stopped itself, after it put the door's orders aside
// and cut the file back; a door appends again; the run after it still ends with every order once.
TEST_F(StoppedAppendTest, AFinishingRunStoppedInTurnIsFinishedByTheNext) {
  const std::string old = Order("local");
  const std::string received = Orders("received", 3);
  WriteFile(Local("HOME1"), old);
  StopAppendingAt(received, 70);
  DoorAppends(Order("door 1"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScreenWithAction stopping;
    stopping.At("Finishing the append", 1, [] { ::raise(SIGKILL); });
    RunPostrel(bbs.mall, clock, stopping, settings);
    ::_exit(100);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  EXPECT_EQ(ReadFile(Local("HOME1")), old + received.substr(0, 70)) << "the door's order aside";
  DoorAppends(Order("door 2"));

  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(Local("HOME1")), old + received + Order("door 1") + Order("door 2"));
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
  EXPECT_FALSE(Exists(bbs.MallFile("APPENDS")));
}

// A disk that fills in the middle of an append: the store order file is cut back to what it held,
// the received file waits, and once there is room the next run appends it whole, once.
TEST(FullDiskAppendTest, CutsBackAndTheNextRunWithRoomAppendsItOnce) {
  platform::testing::SmallDisk disk(size_t{8} << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  TestBbs bbs(disk.path() + "/bbs", kHere, {kNorth});
  bbs.AddStore("HOME1", kHere);
  const std::string old = Order("local");
  std::string received;
  while (received.size() < (size_t{2} << 20)) received += Orders("received", 100);
  WriteFile(bbs.MallFile("HOME1.ORD"), old);
  WriteFile(bbs.inbound + "/HOME1.ORD", received);
  ASSERT_TRUE(disk.Fill(size_t{1} << 20));
  platform::TestClock clock(kMarch5);
  RecordingScreen screen;
  RunOutcome full = RunPostrel(bbs.mall, clock, screen, platform::Settings{});
  EXPECT_EQ(full.exitStatus, 1);
  ASSERT_FALSE(full.errors.empty());
  EXPECT_NE(full.errors.back().find("No space left on device"), std::string::npos)
      << full.errors.back();
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME1.ORD")), old) << "no part of an order left";
  EXPECT_EQ(ReadFile(bbs.inbound + "/HOME1.ORD"), received);

  ASSERT_TRUE(disk.Free());
  RunOutcome roomy = RunPostrel(bbs.mall, clock, screen, platform::Settings{});
  ASSERT_EQ(roomy.exitStatus, 0) << ::testing::PrintToString(roomy.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME1.ORD")), old + received);
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
  EXPECT_FALSE(Exists(bbs.MallFile("APPENDS")));
}

}  // namespace
}  // namespace postrel
