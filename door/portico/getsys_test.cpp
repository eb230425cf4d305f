// The session's side of the drop file: the context the readers get from the session, the ends of
// the program a PCBoard drop file asks for, and the write-back from the session.
#include "door/portico/getsys.h"

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "door/portico/dropfiles/dropfixtures.h"
#include "door/portico/putsys.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/settings.h"

namespace portico {
namespace {

using testing::BbsDirectory;

const platform::DateTime kNow{1994, 1, 31, 21, 17, 30, 0};

// A session on the test clock and a headless local console.
struct TestSession {
  explicit TestSession(platform::DateTime now)
      : clock(now),
        session({.clock = clock, .port = noLine, .console = console, .processes = processes}) {}
  platform::TestClock clock;
  platform::NoLinePort noLine;
  platform::LocalConsole console;
  platform::TestProcesses processes;
  Session session;
};

class SessionDropFileTest : public ::testing::Test {
 protected:
  SessionDropFileTest() { test_.session.machine.paths = bbs_.Paths(); }
  platform::Status Read(DropFileType type, const char* path) {
    test_.session.state.dropFileType = type;
    test_.session.state.dropFilePath = path;
    return ReadDropFile(test_.session);
  }
  BbsDirectory bbs_;
  TestSession test_{kNow};
};

TEST_F(SessionDropFileTest, EmptyConnectSpeedEndsTheProgramSilently) {
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys().Text(18, "     "));
  try {
    (void)Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
    FAIL() << "the session went on";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
  }
  EXPECT_EQ(test_.console.cells().At(1, 1).ch, ' ');
}

TEST_F(SessionDropFileTest, ShortPcboardSysBesideUsersSysIsReported) {
  bbs_.Write("pcb/USERS.SYS", testing::UsersSys(1500));
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys().str().substr(0, 100));
  EXPECT_THROW((void)Read(DropFileType::kUsersSys, "C:\\PCB\\USERS.SYS"), SessionEnded);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += test_.console.cells().RowText(row);
  EXPECT_NE(screen.find("Error reading PCBOARD.SYS"), std::string::npos);
  EXPECT_GE(test_.clock.waitedMilliseconds(), 4000);
}

TEST_F(SessionDropFileTest, PcbdatNamesPcboardDatElsewhere) {
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys());
  bbs_.Write("pcb/main/users", testing::PcboardUsers());
  bbs_.Write("etc/node3.dat", testing::PcboardDat("-1"));
  test_.session.machine.settings.bbsVariables["PCBDAT"] = "C:\\ETC\\NODE3.DAT";
  ASSERT_TRUE(Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS").ok());
  EXPECT_EQ(test_.session.caller.pcbSysopFlag, "X");
}

TEST_F(SessionDropFileTest, ContextTakesTheSessionsDirectoryAndClock) {
  test_.session.state.dropFilePath = "DOOR.SYS";
  test_.session.machine.workingDirectory = bbs_.root() + "/bbs";
  DropFileContext context = DropFileContextOf(test_.session);
  EXPECT_EQ(context.dropFilePath, "DOOR.SYS");
  EXPECT_EQ(context.workingDirectory, bbs_.root() + "/bbs");
  EXPECT_EQ(context.now.minute, 17);
  EXPECT_EQ(context.pcbdat, "");
}

TEST_F(SessionDropFileTest, WriteBackGoesToTheFileTheSessionRead) {
  bbs_.Write("bbs/Door.Sys", testing::DoorSys52());
  test_.session.machine.workingDirectory = bbs_.root() + "/bbs";
  ASSERT_TRUE(Read(DropFileType::kDoorSys, "DOOR.SYS").ok());
  EXPECT_EQ(test_.session.caller.fullName, "JOHN DOE");
  test_.session.state.timeLeft = 12;
  ASSERT_TRUE(WriteDropFile(test_.session).ok());
  EXPECT_EQ(testing::DropFileLinesOf(bbs_.Read("bbs/Door.Sys"), 19), "12");
}

}  // namespace
}  // namespace portico
