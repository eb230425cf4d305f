/*
 * Pins down which file names count as left by a dead run, first by asking IsLeftover about single
 * names, then by letting a whole RunPostrel clear a mall seeded with such files. Both tests take
 * the number of a child that has already ended to stand for the killed run.
 */
#include "netmail/postrel/leftovers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "malldata/netfiles.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace postrel {
namespace {

using namespace postrel::testing;

// The number of a process that has ended.
std::string EndedProcess() {
  pid_t child = ::fork();
  // _exit keeps the child from running this test program's exit handlers or flushing its copied
  // buffers. The wait that follows matters too: an unreaped child still answers kill(pid, 0) and
  // would count as living.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

TEST(LeftoversTest, OnlyTemporaryNamesOfEndedProcessesAndUnfinishedArchives) {
  // The parent stands for the living process because this process's own number is ruled out before
  // kill() is asked.
  const std::string ended = EndedProcess(), living = std::to_string(::getppid());
  const struct {
    std::string name;
    bool leftover;
    // False where no archives are made: there "12245350.ILL.123456" is kept, though it fits the
    // eight digits, ".ILL." and six characters of an unfinished archive.
    bool archiveFolder = true;
  } cases[] = {
      {"UPDATE.WRK." + ended + ".0~", true},
      {"postrel.tmp." + ended + ".148~", true},
      {"SHOP1.INF." + living + ".0~", false},  // a door on another node is replacing it
      {"12245350.ILL.9jjojj", true},
      {"12245350.ill.Q0J0B3", true},
      {"12245350.ILL", false},
      {"12245350.ILL.1", false},
      {"1-374-14-66A1B2C3.ILL.9jjojj", true},  // as this BBS names its archives
      {"1-374-14-66A1B2C3.ILL", false},
      {"SHOP1-X.ILL.9jjojj", false},
      {"12245350.ILL.123456", false, false},  // the 123456th refused archive of that name
      {"SHOP1.ORD.ab12cd", false},
      {"SHOP1.ORD", false},
      {"notes~", false},
      {"a." + ended + "~", false},
      {"." + ended + ".0~", false},
      {"x.12a.0~", false},
      {"x.9999999999.0~", false},  // no process has that number
  };
  // 9999999999 has ten digits and so passes the length check; the pid_t range turns it down before
  // the cast.
  for (const auto& c : cases) EXPECT_EQ(IsLeftover(c.name, c.archiveFolder), c.leftover) << c.name;
}

TEST(LeftoversTest, ARunRemovesThemAndSaysSo) {
  TempFolder folder;
  const malldata::NodeAddress here = Address("1", "374", "14", "0");
  TestBbs bbs(folder.path(), here, {Address("1", "374", "16", "0")});
  const std::string ended = EndedProcess();
  const std::vector<std::string> left{bbs.MallFile("UPDATE.WRK." + ended + ".0~"),
                                      bbs.MallFile("03053307.ILL.x1y2z3"),
                                      bbs.netmail + "/postrel.tmp." + ended + ".3~"};
  for (const std::string& path : left) WriteFile(path, "partial");
  // Shares its stem with a leftover above, so removal by prefix would show here.
  WriteFile(bbs.MallFile("03053307.ILL"), "an archive on its way");
  platform::TestClock clock(platform::DateTime{1994, 3, 5, 21, 7, 33, 0});
  RecordingScreen screen;
  ASSERT_EQ(RunPostrel(bbs.mall, clock, screen, platform::Settings{}).exitStatus, 0);
  for (const std::string& path : left) EXPECT_FALSE(Exists(path)) << path;
  EXPECT_TRUE(Exists(bbs.MallFile("03053307.ILL")));
  int said = 0;
  for (const std::string& text : screen.Texts())
    said += text.find("left by an earlier run") != std::string::npos;
  EXPECT_EQ(said, 3);
}

}  // namespace
}  // namespace postrel
