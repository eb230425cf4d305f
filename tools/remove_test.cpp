// mallutil remove run as the sysop runs it: a store leaves the mall and its waiting orders go to
// its home first, or are kept aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/runlock.h"
#include "platform/builtprogram_testing.h"
#include "platform/processes_testing.h"

namespace tools {
namespace {

using namespace postrel::testing;

const std::string kOrders =
    "\x01\r\n---- NEW ORDER ----\r\nfirst\r\n\x01\r\n---- NEW ORDER ----\r\nsecond\r\n";

class RemoveTest : public ::testing::Test {
 protected:
  RemoveTest() : bbs(folder.path(), kHere, {kNorth}) {
    bbs.AddStore("STAYS", kNorth);
    WriteFile(bbs.MallFile("STAYS.ORD"), kOrders);
  }

  platform::testing::CapturedRun Remove(std::vector<std::string> args) {
    args.insert(args.begin(), {platform::testing::BuiltProgram("mallutil"), "remove"});
    return platform::testing::RunCaptured(args, folder.path(), bbs.mall);
  }

  // The files of the mall directory, the other store's and the netmail writer's own left out.
  std::vector<std::string> StoreFilesLeft(const std::string& code) {
    std::vector<std::string> left;
    for (const std::string& name : FilesBelow(bbs.mall)) {
      if (name.rfind(code + ".", 0) == 0) left.push_back(name);
    }
    return left;
  }

  TempFolder folder;
  TestBbs bbs;
};

TEST_F(RemoveTest, TheWaitingOrdersOfAStoreHomedElsewhereGoToItsHomeFirst) {
  bbs.AddStore("FAR", kNorth);
  WriteFile(bbs.MallFile("FAR.ORD"), kOrders);
  WriteFile(bbs.MallFile("FAR.VER"), "HOME 1:374/16.0\r\nSENT 5 0000000000000001\r\n");
  platform::testing::CapturedRun run = Remove({"FAR", "--yes"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Removing store FAR (homed at 1:374/16.0, Lund, SE, owner Ann Owner): "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2 order(s) waiting"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Sent the orders of FAR to its home 1:374/16.0"), std::string::npos)
      << run.out;
  EXPECT_EQ(StoreFilesLeft("FAR"), std::vector<std::string>{});
  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.destNode, 16);
  EXPECT_EQ(ReadFile(messages[0].header.subject), kOrders);
  std::optional<postrel::ReceivedFile> sent =
      postrel::ReceivedAs(std::filesystem::path(messages[0].header.subject).filename().string(),
                          postrel::kReceivedOrders);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->code, "FAR");
  EXPECT_EQ(ReadFile(bbs.MallFile("STAYS.ORD")), kOrders) << "another store's orders stay";
  EXPECT_TRUE(Exists(bbs.MallFile("STAYS.INF")));
}

TEST_F(RemoveTest, TheOrdersOfAStoreHomedHereAreKeptAsideAndItSaysWhere) {
  bbs.AddStore("HOME", kHere);
  WriteFile(bbs.MallFile("HOME.ORD"), kOrders);
  platform::testing::CapturedRun run = Remove({"home", "--mall", bbs.mall, "--yes"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string kept = bbs.MallFile("REMOVED/HOME.ORD");
  EXPECT_NE(run.out.find("Kept the orders of home in " + kept +
                         " (not sent: the store is homed on this BBS)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(kept), kOrders);
  EXPECT_EQ(StoreFilesLeft("HOME"), std::vector<std::string>{});
  EXPECT_TRUE(bbs.Messages().empty());

  // A second store of that code removed later keeps its orders beside the first ones.
  bbs.AddStore("HOME", kHere);
  WriteFile(bbs.MallFile("HOME.ORD"), "\x01\r\nlater\r\n");
  ASSERT_EQ(Remove({"HOME", "--yes"}).status, 0);
  EXPECT_EQ(ReadFile(kept), kOrders);
  EXPECT_EQ(ReadFile(kept + ".1"), "\x01\r\nlater\r\n");
}

TEST_F(RemoveTest, NothingIsRemovedWithoutAYesWhilePostrelRunsOrForNoStore) {
  bbs.AddStore("FAR", kNorth);
  WriteFile(bbs.MallFile("FAR.ORD"), kOrders);
  const std::vector<std::string> before = FilesBelow(bbs.mall);

  platform::testing::CapturedRun unasked = Remove({"FAR"});  // standard input is no terminal
  EXPECT_EQ(unasked.status, 1);
  EXPECT_NE(unasked.err.find("give --yes"), std::string::npos) << unasked.err;
  {
    postrel::RunLockAttempt running = postrel::RunLock::Acquire(bbs.mall);
    ASSERT_TRUE(running.lock);
    platform::testing::CapturedRun locked = Remove({"FAR", "--yes"});
    EXPECT_EQ(locked.status, 3);
    EXPECT_NE(locked.err.find("postrel is running"), std::string::npos) << locked.err;
  }
  std::vector<std::string> after = FilesBelow(bbs.mall);
  std::erase(after, "POSTREL.LCK");  // the lock file of the run held above
  EXPECT_EQ(after, before);
  EXPECT_TRUE(bbs.Messages().empty());

  const std::pair<std::vector<std::string>, int> refused[] = {
      {{"NOSUCH", "--yes"}, 1}, {{"5", "--yes"}, 1}, {{"../FAR", "--yes"}, 1}, {{}, 2},
      {{"FAR", "SECOND", "--yes"}, 2}};
  for (const auto& [args, status] : refused) {
    EXPECT_EQ(Remove(args).status, status) << ::testing::PrintToString(args);
  }
  after = FilesBelow(bbs.mall);
  std::erase(after, "POSTREL.LCK");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tools
