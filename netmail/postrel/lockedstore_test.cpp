// A store order file or the update log kept locked by a stopped program (a door node stopped by
// SIGSTOP while it appended): the run gives up on it after the lock limit, names it as a problem
// with the holder's process, moves everything else, and the next run moves what waited. Never
// the hang, and never the exit status 3 that says another run is at work.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/orderfilecheck.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "platform/builtprogram_testing.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/lockholder_testing.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::testing::StoppedLockHolder;

const std::string kOrderA = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nA\r\n";
const std::string kOrderB = "\x01\r\n---- NEW ORDER ----\r\nBusiness: \r\nB\r\n";

bool AnyErrorHas(const RunOutcome& outcome, const std::string& text) {
  for (const std::string& error : outcome.errors)
    if (error.find(text) != std::string::npos) return true;
  return false;
}

class LockedStoreTest : public PostrelRunTest {
 protected:
  LockedStoreTest() { settings.lockSeconds = "5"; }
  // The store order files the messages written attach, "<code>.ORD" (each travels under a name of
  // its batch, "<code>.<tag>.ORD").
  std::vector<std::string> Attached() const {
    std::vector<std::string> names;
    for (const TestBbs::Message& message : bbs.Messages()) {
      const std::string& subject = message.header.subject;
      const std::string name = subject.substr(subject.rfind('/') + 1);
      names.push_back(name.substr(0, name.find('.')) + ".ORD");
    }
    return names;
  }
};

TEST_F(LockedStoreTest, ALockedOrderFileWaitsForTheNextRunAndTheOthersGo) {
  bbs.AddStore("FAR1", kNorth);
  bbs.AddStore("FAR2", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);
  WriteFile(bbs.MallFile("FAR2.ORD"), kOrderB);
  StoppedLockHolder holder(bbs.MallFile("FAR1.ORD"), 0, 0);
  ASSERT_TRUE(holder.stopped());

  RunOutcome first = Run();
  EXPECT_EQ(first.exitStatus, kRunFailed);
  EXPECT_TRUE(AnyErrorHas(first, "FAR1.ORD is locked by process " + std::to_string(holder.pid())))
      << ::testing::PrintToString(first.errors);
  EXPECT_TRUE(AnyErrorHas(first, "the orders of FAR1.ORD wait for the next run"));
  EXPECT_TRUE(screen.Contains("FAR1.ORD is locked by another program; it waits for the next run"));
  EXPECT_EQ(Attached(), std::vector<std::string>{"FAR2.ORD"});
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), kOrderA);
  // It waited on the run's clock as long as the limit, no longer.
  EXPECT_GE(clock.waitedMilliseconds(), 5000);
  EXPECT_LT(clock.waitedMilliseconds(), 6000);

  holder.Continue();
  RunOutcome second = Run();
  EXPECT_EQ(second.exitStatus, 0) << ::testing::PrintToString(second.errors);
  EXPECT_EQ(Attached(), (std::vector<std::string>{"FAR2.ORD", "FAR1.ORD"}));
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "");
}

TEST_F(LockedStoreTest, ALockedUpdateLogKeepsItsRequestsForTheNextRun) {
  bbs.AddStore("SHOPA", kHere);
  bbs.RequestUpdate("SHOPA");
  StoppedLockHolder holder(bbs.MallFile("update.log"), 0, 0);
  ASSERT_TRUE(holder.stopped());

  RunOutcome first = Run();
  EXPECT_EQ(first.exitStatus, kRunFailed);
  EXPECT_TRUE(AnyErrorHas(first, "update.log is locked by process " + std::to_string(holder.pid())))
      << ::testing::PrintToString(first.errors);
  EXPECT_TRUE(AnyErrorHas(first, "its requests wait for the next run"));
  EXPECT_TRUE(bbs.Messages().empty());
  EXPECT_EQ(ReadFile(bbs.MallFile("update.log")), "SHOPA\r\n");

  holder.Continue();
  RunOutcome second = Run();
  EXPECT_EQ(second.exitStatus, 0) << ::testing::PrintToString(second.errors);
  EXPECT_FALSE(bbs.Messages().empty());
}

// Received order files for a store whose order file a stopped door holds: that one waits in the
// inbound folder, the others are appended, and the next run appends it.
TEST_F(LockedStoreTest, AReceivedFileForALockedStoreWaitsInTheInbound) {
  bbs.AddStore("HOME1", kHere);
  bbs.AddStore("HOME2", kHere);
  WriteFile(bbs.MallFile("HOME1.ORD"), kOrderA);
  WriteFile(bbs.inbound + "/HOME1.ORD", kOrderB);
  WriteFile(bbs.inbound + "/HOME2.ORD", kOrderB);
  StoppedLockHolder holder(bbs.MallFile("HOME1.ORD"), 0, 0);
  ASSERT_TRUE(holder.stopped());

  RunOutcome first = Run();
  EXPECT_EQ(first.exitStatus, kRunFailed);
  EXPECT_TRUE(AnyErrorHas(first, "HOME1.ORD is locked by process " + std::to_string(holder.pid())))
      << ::testing::PrintToString(first.errors);
  EXPECT_TRUE(AnyErrorHas(first, "waits in the inbound folder for the next run"));
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME1.ORD")), kOrderA);
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME2.ORD")), kOrderB);
  EXPECT_EQ(FilesBelow(bbs.inbound), std::vector<std::string>{"HOME1.ORD"});

  holder.Continue();
  RunOutcome second = Run();
  EXPECT_EQ(second.exitStatus, 0) << ::testing::PrintToString(second.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME1.ORD")), kOrderA + kOrderB);
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
}

// A run stopped in the middle of two appends, and the next run finding one store order file
// held by a stopped door: the other append is finished, the held one keeps its note and its file
// is sent nowhere, received files wait; once the door is gone the run after finishes and sends it.
TEST_F(LockedStoreTest, AStoppedAppendToALockedFileWaitsWithItsNoteAndTheFileIsNotSent) {
  bbs.AddStore("FAR1", kNorth);
  bbs.AddStore("HOME2", kHere);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);
  WriteFile(bbs.MallFile("HOME2.ORD"), kOrderA);
  const std::string received = kOrderB + kOrderB;
  for (const char* code : {"FAR1", "HOME2"}) {
    WriteFile(bbs.inbound + "/" + code + ".ORD", received);
  }
  {
    Result<MallSite> site = LoadSite(bbs.mall, settings);
    ASSERT_TRUE(site);
    AppendJournal journal(*site);
    for (const char* code : {"FAR1", "HOME2"}) {
      Result<platform::FileHandle> file =
          OpenReceivedFile(DosPath(bbs.inbound + "/" + code + ".ORD"));
      ASSERT_TRUE(file);
      ASSERT_TRUE(journal.Append(*file, site->File(std::string(code) + ".ORD")));
      std::filesystem::resize_file(bbs.MallFile(std::string(code) + ".ORD"), kOrderA.size() + 9);
    }
  }  // stopped: the journal not settled
  const std::string torn = (kOrderA + received).substr(0, kOrderA.size() + 9);
  WriteFile(bbs.inbound + "/HOME2.ORD.1", kOrderB);  // arrived since
  StoppedLockHolder holder(bbs.MallFile("FAR1.ORD"), 0, 0);
  ASSERT_TRUE(holder.stopped());

  RunOutcome first = Run();
  EXPECT_EQ(first.exitStatus, kRunFailed);
  EXPECT_TRUE(AnyErrorHas(first, "FAR1.ORD is locked by process " + std::to_string(holder.pid())))
      << ::testing::PrintToString(first.errors);
  EXPECT_TRUE(AnyErrorHas(first, "and so does sending FAR1.ORD"));
  EXPECT_TRUE(AnyErrorHas(first, "the received order files wait for the next run"));
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME2.ORD")), kOrderA + received);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), torn);
  EXPECT_TRUE(bbs.Messages().empty()) << "a file whose append is unfinished was sent";
  EXPECT_TRUE(Exists(bbs.MallFile("APPENDS")));
  EXPECT_EQ(FilesBelow(bbs.inbound), (std::vector<std::string>{"FAR1.ORD", "HOME2.ORD.1"}));

  holder.Continue();
  RunOutcome second = Run();
  EXPECT_EQ(second.exitStatus, 0) << ::testing::PrintToString(second.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("HOME2.ORD")), kOrderA + received + kOrderB);
  EXPECT_EQ(Attached(), std::vector<std::string>{"FAR1.ORD"});
  EXPECT_FALSE(Exists(bbs.MallFile("APPENDS")));
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
  // The whole of FAR1's orders went out, once.
  const TestBbs::Message sent = bbs.Messages().front();
  EXPECT_EQ(ReadFile(sent.header.subject), kOrderA + received) << sent.header.subject;
}

// The program itself, with the setting from its environment: it ends (bounded by timeout(1)),
// with status 1 and the store named, and the next run moves the orders.
TEST_F(LockedStoreTest, TheProgramSkipsALockedStoreAndTheNextRunMovesIt) {
  const std::string program = platform::testing::BuiltProgram("postrel");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  bbs.AddStore("FAR1", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), kOrderA);
  auto run = [&](const std::string& output) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    platform::RealProcesses processes;
    const int status = processes.Run({{"env", "STOREVIA_LOCK_SECONDS=1", "timeout", "60", program,
                                       "--mall", bbs.mall},
                                      "",
                                      -1,
                                      out,
                                      out});
    ::close(out);
    return status;
  };
  const std::string output = folder.path() + "/out.txt";
  {
    StoppedLockHolder holder(bbs.MallFile("FAR1.ORD"), 0, 0);
    ASSERT_TRUE(holder.stopped());
    EXPECT_EQ(run(output), kRunFailed) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find("FAR1.ORD is locked by process " + std::to_string(holder.pid())),
              std::string::npos)
        << ReadFile(output);
    EXPECT_TRUE(bbs.Messages().empty());
  }  // the holder is killed by its PID
  EXPECT_EQ(run(output), 0) << ReadFile(output);
  EXPECT_EQ(Attached(), std::vector<std::string>{"FAR1.ORD"});
}

}  // namespace
}  // namespace postrel
