#include "platform/settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

Settings From(std::vector<const char*> entries) {
  entries.push_back(nullptr);
  return SettingsFromEnvironment(entries.data());
}

TEST(Settings, EachVariableLandsInItsField) {
  const Settings s =
      From({"STOREVIA_COMM=socket:5", "STOREVIA_COM2=/dev/pts/7", "STOREVIA_CALLER_CHARSET=utf8",
            "STOREVIA_DRIVE_C=/bbs", "STOREVIA_DRIVE_D=/d", "STOREVIA_SCRAMBLE_KEY=ABCDE",
            "STOREVIA_NETMAIL_FIRST=2", "STOREVIA_TOSSER_COPIES=/var/spool",
            "STOREVIA_ORDER_WAIT_LIMIT=12h",
            "STOREVIA_PRINT_COMMAND=lpr -P x", "STOREVIA_DEMO_DIR=/demo",
            "PCBDRIVE=C:", "PCBDAT=C:\\PCB\\PCB.DAT", "IRQ=5", "PATH=/bin", "HOME=/root"});
  EXPECT_EQ(s.comm, "socket:5");
  EXPECT_EQ(s.comDevices, (std::map<int, std::string>{{2, "/dev/pts/7"}}));
  EXPECT_EQ(s.callerCharset, "utf8");
  EXPECT_EQ(s.driveRoots, (std::map<char, std::string>{{'C', "/bbs"}, {'D', "/d"}}));
  EXPECT_EQ(s.scrambleKey, "ABCDE");
  EXPECT_EQ(s.netmailFirst, "2");
  EXPECT_EQ(s.tosserCopies, "/var/spool");
  EXPECT_EQ(s.orderWaitLimit, "12h");
  EXPECT_EQ(s.printCommand, "lpr -P x");
  EXPECT_EQ(s.demoDir, "/demo");
  EXPECT_EQ(s.Bbs("PCBDRIVE"), "C:");
  EXPECT_EQ(s.Bbs("PCBDAT"), "C:\\PCB\\PCB.DAT");
  EXPECT_EQ(s.Bbs("IRQ"), "5");
  EXPECT_EQ(s.Bbs("PCBDIR"), "");
  EXPECT_EQ(s.bbsVariables.size(), 3u);  // nothing of PATH or HOME
}

TEST(Settings, EmptyOrMalformedNamesCountAsUnset) {
  const Settings s = From({"STOREVIA_COMM=", "STOREVIA_COM0=/dev/a", "STOREVIA_COMX=/dev/b",
                           "STOREVIA_COM-1=/dev/c", "STOREVIA_DRIVE_CD=/x", "STOREVIA_DRIVE_1=/y",
                           "STOREVIA_DRIVE_e=/z", "STOREVIA_DRIVE_C=", "IRQ=", "NOEQUALS"});
  EXPECT_EQ(s.comm, "");
  EXPECT_TRUE(s.comDevices.empty());
  EXPECT_TRUE(s.driveRoots.empty());
  EXPECT_TRUE(s.bbsVariables.empty());
}

TEST(Settings, TheDoorsShellBeatsTheUsersInEitherOrder) {
  struct Case {
    std::vector<const char*> entries;
    const char* shell;
  };
  const Case cases[] = {
      {{"SHELL=/bin/bash", "STOREVIA_SHELL=/bin/dash"}, "/bin/dash"},
      {{"STOREVIA_SHELL=/bin/dash", "SHELL=/bin/bash"}, "/bin/dash"},
      {{"STOREVIA_SHELL=", "SHELL=/bin/bash"}, "/bin/bash"},
      {{"SHELL=/bin/bash"}, "/bin/bash"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(From(c.entries).shell, c.shell);
}

}  // namespace
}  // namespace platform
