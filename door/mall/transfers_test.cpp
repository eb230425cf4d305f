// The protocol menu and the transfer command line, through the offline manager download of the
// main menu, and the argument vector a batch file is given.
#include "door/mall/transfers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/portico/callerrecord.h"
#include "door/portico/portico_testing.h"
#include "door/portico/sessionstate.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

namespace mall::testing {
namespace {

TEST(TransfersTest, ProtocolKeysInEitherCaseStartTheirBatchAndOthersNothing) {
  struct Case {
    std::string key;
    std::string batch;  // empty: no transfer
  };
  const std::vector<Case> cases{{"x", "xdown.bat"}, {"X", "xdown.bat"}, {"y", "ydown.bat"},
                                {"Z", "zdown.bat"}, {"q", ""},          {"Q", ""},
                                {"\r", ""},         {"W", ""},          {"1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MallDir mall;
    CheckoutMall(mall);
    mall.Write("ownerkit.zip", "PK\x03\x04 not really");
    DoorRun run(mall, {Enter(), Keys("O"), Keys(c.key), Keys("Q")});
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    const std::string& menu = run.snapshots.at(2).sent;
    for (const char* line : {" OWNERKIT.ZIP is the 'Heart' of the InterBBS Mall.",
                             " Please Select Download Protocol. [ENTER] Aborts.",
                             "Download Protocol: ", " [" /* the menu lines */})
      EXPECT_NE(menu.find(line), std::string::npos) << line;
    EXPECT_EQ(Count(menu, "modem"), 3u);
    if (c.batch.empty()) {
      EXPECT_TRUE(run.runs.empty());
    } else {
      ASSERT_EQ(run.runs.size(), 1u);
      EXPECT_EQ(run.runs[0].argv, (std::vector<std::string>{"sh", c.batch, "1", "ownerkit.zip"}));
      EXPECT_EQ(run.runs[0].workingDirectory, mall.path());
    }
    // Straight back to the main menu, no pause.
    EXPECT_NE(run.snapshots.at(3).sent.find("[menu.ans]"), std::string::npos);
  }
}

TEST(TransfersTest, WithoutTheArchiveTheCallerIsToldAndNothingRuns) {
  MallDir mall;
  CheckoutMall(mall);
  DoorRun run(mall, {Enter(), Keys("O"), Enter(), Keys("Q")});
  EXPECT_NE(run.snapshots.at(2).sent.find(
                "Sorry, but the Sysop Doesn't have OWNERKIT.ZIP Available for Download."),
            std::string::npos);
  EXPECT_EQ(run.snapshots.at(2).sent.find("Download Protocol"), std::string::npos);
  EXPECT_TRUE(run.runs.empty());
  EXPECT_NE(run.snapshots.at(3).sent.find("[menu.ans]"), std::string::npos);
}

TEST(TransfersTest, ArgumentsCarryThePortOfTheCallerAndTheBatchAsSpeltOnDisk) {
  portico::testing::TestDoor door;
  door.session.caller.comPort = 2;
  platform::testing::WriteTestFile(door.directory.path() + "/ZDOWN.BAT", "exit 0\n");
  EXPECT_EQ(TransferArguments(door.session, "zdown.bat ", "SHOP1.ORD"),
            (std::vector<std::string>{"sh", "ZDOWN.BAT", "2", "SHOP1.ORD"}));
  EXPECT_EQ(TransferArguments(door.session, "xup.bat ", "SHOP1.DPT.UP1"),
            (std::vector<std::string>{"sh", "xup.bat", "2", "SHOP1.DPT.UP1"}));
  // A local session has port 0, and no line for the program: it runs on an empty one.
  door.session.state.localMode = true;
  EXPECT_EQ(TransferArguments(door.session, "xdown.bat ", "ORDER.1")[2], "0");
  runTransferBatch(door.session, TransferDirection::kDownload, 'X', "ORDER.1");
  ASSERT_EQ(door.processes.calls.size(), 1u);
  EXPECT_EQ(door.processes.calls[0].argv[2], "0");
  EXPECT_EQ(door.processes.calls[0].line, nullptr);
  EXPECT_GE(door.processes.calls[0].stdinFd, 0);
}

}  // namespace
}  // namespace mall::testing
