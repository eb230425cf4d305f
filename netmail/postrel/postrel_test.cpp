/*
 * Runs postrel from start to end and checks what comes out: the exit status, the error texts, the
 * screen lines and the files left on disk. Tests prepare a mall first, with stores, update
 * requests, order files or a changed MAIL.CFG, node.dat or settings, and then run, because the run
 * finds its work on disk. Most call RunPostrel in this process with a fixed clock and a recording
 * screen; two start the built program to check its command line and exit status. Several failure
 * tests leave work waiting in the mall, so that an early stop shows as work left undone.
 */
#include "netmail/postrel/postrel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/runlock.h"
#include "platform/builtprogram_testing.h"
#include "platform/dosfs.h"
#include "platform/pccolours.h"
#include "platform/processes.h"
#include "platform/smalldisk_testing.h"

namespace postrel {

namespace colour = platform::colour;

namespace {

using namespace postrel::testing;

using RunTest = PostrelRunTest;

// The mall has no stores, log or orders, yet every search line appears, so this is the full
// sequence of an idle run. The folder paths in the expected lines are those the fixture wrote to
// MAIL.CFG.
TEST_F(RunTest, ScreenLinesOfARunInTheirColours) {
  ASSERT_EQ(Run().exitStatus, 0);
  const std::vector<std::string> expected{
      "Postrel v1.00 | NetWork Manager for Storevia Version .90 Shopping Door",
      "",
      "Opening Mail.CFG File for information.....",
      "Examining NetMail *.MSG Message Path....",
      "Searching " + bbs.mall + " for Update.LOG..",
      "Examining NetMail *.MSG Message Path....",
      "Searching " + bbs.inbound + " for *.ILL...",
      "Examining NetMail *.MSG Message Path....",
      "Searching " + bbs.mall + " for *.ORD Orders..",
      "Searching " + bbs.inbound + " for Incoming Orders...",
      "DONE! No Errors Detected"};
  EXPECT_EQ(screen.Texts(), expected);
  EXPECT_EQ(screen.clears, 1);
  EXPECT_EQ(screen.lines[0].foreground, colour::kDarkGrey);
  EXPECT_EQ(screen.lines[0].background, colour::kLightGrey);
  EXPECT_EQ(screen.lines[2].foreground, colour::kLightCyan);
  EXPECT_EQ(screen.lines[3].foreground, colour::kCyan);
  EXPECT_EQ(screen.lines.back().foreground, colour::kLightRed);
  EXPECT_EQ(screen.lines.back().background, colour::kBrown);
  EXPECT_TRUE(screen.lines.back().blink);
  EXPECT_TRUE(screen.restored);
}

// One way to spoil the setup: `bytes` replaces `file` in the mall directory, and `named` is text
// the single error must contain. That text need not be the file's name; a missing folder is
// reported by its path.
struct BadSetupCase {
  const char* what;
  const char* file;
  std::string bytes;  // empty: the file is removed
  const char* named;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadSetupCase; a failing case is then printed by its label.
void PrintTo(const BadSetupCase& c, std::ostream* os) { *os << c.what; }

class BadSetupTest : public RunTest, public ::testing::WithParamInterface<BadSetupCase> {};

// SHOP1 has an update request and FAR1, a store of another BBS, has an order file. Both would
// become netmail in a good run, so no messages and two unchanged files show that the run stopped
// before touching any work.
TEST_P(BadSetupTest, SaysWhichFileAndWritesNothing) {
  const BadSetupCase& c = GetParam();
  bbs.AddStore("SHOP1", kHere);
  bbs.AddStore("FAR1", kNorth);
  bbs.RequestUpdate("SHOP1");
  WriteFile(bbs.MallFile("FAR1.ORD"), "\x01\r\norder\r\n");
  if (c.bytes.empty()) {
    std::remove(bbs.MallFile(c.file).c_str());
  } else {
    WriteFile(bbs.MallFile(c.file), c.bytes);
  }
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  // Exactly one error: the run ends at the failed step and does not go on to collect further ones.
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_NE(outcome.errors[0].find(c.named), std::string::npos) << outcome.errors[0];
  EXPECT_TRUE(bbs.Messages().empty());
  EXPECT_EQ(ReadFile(bbs.MallFile("update.log")), "SHOP1\r\n");
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR1.ORD")), "\x01\r\norder\r\n");
}

// A complete MAIL.CFG has eight lines: a name, four address parts and the mall, netmail and
// inbound folders. The short one stops after the address. An inbound folder of "." is taken from
// the mall directory and so is the mall itself. The node list takes four lines per node, so six
// lines are one whole node and half of a second.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSetupTest,
    ::testing::Values(
        BadSetupCase{"missing_config", "MAIL.CFG", "", "MAIL.CFG"},
        BadSetupCase{"short_config", "MAIL.CFG", "BBS\r\n1\r\n374\r\n14\r\n0\r\n", "MAIL.CFG"},
        BadSetupCase{"config_with_a_missing_folder", "MAIL.CFG",
                     "BBS\r\n1\r\n374\r\n14\r\n0\r\nC:\\MALL\r\n/no/such/netmail\r\n/tmp\r\n",
                     "/no/such/netmail"},
        BadSetupCase{"zone_out_of_range", "MAIL.CFG",
                     "BBS\r\n99999\r\n374\r\n14\r\n0\r\nC:\\MALL\r\n/tmp\r\n/tmp\r\n", "MAIL.CFG"},
        BadSetupCase{"inbound_is_the_mall_directory", "MAIL.CFG",
                     "BBS\r\n1\r\n374\r\n14\r\n0\r\nC:\\MALL\r\n/tmp\r\n.\r\n",
                     "is the mall directory"},
        BadSetupCase{"missing_node_list", "node.dat", "", "node.dat"},
        BadSetupCase{"node_list_ending_inside_a_group", "node.dat",
                     "1\r\n374\r\n16\r\n0\r\n1\r\n374\r\n", "node.dat"}),
    [](const ::testing::TestParamInfo<BadSetupCase>& named) {
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique, which limits what `what` may hold.
      return std::string(named.param.what);
    });

// MAIL.CFG's folders in DOS form (any case) are found through the settings' drive table.
TEST_F(RunTest, DosFormFoldersOfMailCfgMapThroughTheDriveTable) {
  // With C: standing for the temporary folder, C:\NETMAIL has to reach its lower-case netmail
  // folder and c:\Inbound its inbound folder. One message for the one node in the list shows that
  // both were found.
  settings.driveRoots['C'] = folder.path();
  WriteFile(bbs.MallFile("MAIL.CFG"),
            malldata::JoinLines({"Test BBS", kHere.zone, kHere.net, kHere.node, kHere.point,
                                 "C:\\MALL", "C:\\NETMAIL", "c:\\Inbound"}));
  bbs.AddStore("SHOP1", kHere);
  bbs.RequestUpdate("SHOP1");
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << (outcome.errors.empty() ? "" : outcome.errors[0]);
  EXPECT_EQ(bbs.Messages().size(), 1u);
}

TEST_F(RunTest, ASecondRunWhileOneRunsSaysSoAndEnds) {
  // `running` has to live until after Run, as it holds the lock meanwhile.
  RunLockAttempt running = RunLock::Acquire(bbs.mall);
  ASSERT_TRUE(running.lock);
  bbs.RequestUpdate("SHOP1");
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, kAlreadyRunning);
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_NE(outcome.errors[0].find("another postrel is running"), std::string::npos);
  EXPECT_EQ(ReadFile(bbs.MallFile("update.log")), "SHOP1\r\n");
  // The lock is tried before anything is drawn, so a refused run leaves the screen alone.
  EXPECT_TRUE(screen.lines.empty());
}

// A mall on a disk mounted read-only: a failure naming the lock file and the reason, status 1;
// status 3 only while another run holds the lock.
struct ReadOnlyMallCase {
  const char* what;
  bool earlierRun;  // a run before the disk became read-only left its lock file
  bool runHolding;  // and is still running, holding the lock
  int status;
  const char* said;
};

// Each case gets a disk of its own, filled while it is still writable. The two cases with a lock
// file differ only in whether the lock is held, so the file's mere presence must not give
// kAlreadyRunning.
TEST(ReadOnlyMallTest, IsAFailureNamedAndOnlyAHeldLockMeansAnotherRun) {
  const ReadOnlyMallCase cases[] = {
      {"no_lock_file_yet", false, false, kRunFailed, "Read-only file system"},
      {"lock_file_of_an_earlier_run", true, false, kRunFailed, "Read-only file system"},
      {"another_run_holds_the_lock", true, true, kAlreadyRunning, "another postrel is running"},
  };
  for (const ReadOnlyMallCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::SmallDisk disk(size_t{1} << 20);
    // Skipping returns from the whole test, so the cases after this one are not tried either.
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TestBbs bbs(disk.path(), kHere, {kNorth});
    bbs.AddStore("FAR1", kNorth);
    WriteFile(bbs.MallFile("FAR1.ORD"), "\x01\r\norder\r\n");
    if (c.earlierRun) {
      // The attempt is a temporary that ends with this statement: the lock file stays behind,
      // while the lock is free again for the flock below.
      ASSERT_TRUE(RunLock::Acquire(bbs.mall).lock);
    }
    // The holder's descriptor is read-only, as a disk with a file open for writing stays writable.
    platform::FileHandle holder;
    if (c.runHolding) {
      holder = platform::FileHandle(::open(bbs.MallFile(kRunLockName).c_str(), O_RDONLY));
      // flock belongs to the open file and not to the process, so this descriptor can shut out a
      // run in the same process. An exclusive lock needs no write access.
      ASSERT_EQ(::flock(holder.fd(), LOCK_EX | LOCK_NB), 0);
    }
    ASSERT_TRUE(disk.MakeReadOnly());
    platform::TestClock clock(kMarch5);
    RecordingScreen screen;
    RunOutcome outcome = RunPostrel(bbs.mall, clock, screen, platform::Settings{});
    EXPECT_EQ(outcome.exitStatus, c.status);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors[0].find(c.said), std::string::npos) << outcome.errors[0];
    EXPECT_NE(outcome.errors[0].find(kRunLockName), std::string::npos) << outcome.errors[0];
  }
}

TEST_F(RunTest, TheConfiguredFirstNumberKeepsMessageOneFree) {
  bbs.AddStore("FAR1", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), "\x01\r\norder\r\n");
  // The setting is text, like one read from a file. The netmail folder is empty, so numbering
  // would otherwise be free to start below 2.
  settings.netmailFirst = "2";
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_EQ(bbs.Messages().size(), 1u);
  EXPECT_EQ(bbs.Messages()[0].number, 2);
}

// The program itself: its command line and its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& output) {
  // O_TRUNC drops the text of the call before, so each check sees only what the latest program run
  // printed.
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::RealProcesses processes;
  int status = processes.Run({argv, "", -1, out, out});
  ::close(out);
  return status;
}

TEST_F(RunTest, ProgramCommandLine) {
  std::string program = platform::testing::BuiltProgram("postrel");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  std::string output = folder.path() + "/out.txt";
  EXPECT_EQ(RunProgram({program, "--help"}, output), 0);
  EXPECT_NE(ReadFile(output).find("usage: postrel"), std::string::npos);
  EXPECT_EQ(RunProgram({program, "--version"}, output), 0);
  EXPECT_NE(ReadFile(output).find("Postrel v1.00"), std::string::npos);
  EXPECT_EQ(RunProgram({program, "--bogus"}, output), kUsage);
  EXPECT_NE(ReadFile(output).find("usage: postrel"), std::string::npos);

  bbs.AddStore("FAR1", kNorth);
  WriteFile(bbs.MallFile("FAR1.ORD"), "\x01\r\norder\r\n");
  EXPECT_EQ(RunProgram({program, "--mall", bbs.mall}, output), 0) << ReadFile(output);
  EXPECT_EQ(bbs.Messages().size(), 1u);
  // The same command has just succeeded, so the status 1 that follows comes from the missing node
  // list alone.
  std::remove(bbs.MallFile("node.dat").c_str());
  EXPECT_EQ(RunProgram({program, "--mall", bbs.mall}, output), 1);
  EXPECT_NE(ReadFile(output).find("node.dat"), std::string::npos) << ReadFile(output);
}

// A mall directory the sysop's user may not write: status 1 and the reason, never the 3 that says
// another run is at work. Root writes anywhere, so as root the program runs as nobody.
TEST_F(RunTest, AMallThePostrelUserMayNotWriteIsAFailureNamed) {
  std::string program = platform::testing::BuiltProgram("postrel");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  std::vector<std::string> argv{program, "--mall", bbs.mall};
  if (::geteuid() == 0) {
    // setpriv replaces itself with the program, so the status that comes back is postrel's own.
    // Clearing the groups keeps root's group rights from helping.
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  // The temporary folder is private to its owner; mode 0711 lets the other user pass through to
  // the mall without listing the folder.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec);
  for (const bool earlierRun : {false, true}) {
    SCOPED_TRACE(earlierRun ? "with the lock file of an earlier run" : "no lock file yet");
    if (earlierRun) WriteFile(bbs.MallFile(kRunLockName), "");
    std::filesystem::permissions(bbs.mall, std::filesystem::perms(0555));
    const std::string output = folder.path() + "/out.txt";
    const int status = RunProgram(argv, output);
    // Write permission comes back before the checks, so the next round can create the lock file
    // and the fixture can remove the folder.
    std::filesystem::permissions(bbs.mall, std::filesystem::perms(0755));
    EXPECT_EQ(status, kRunFailed) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find("Permission denied"), std::string::npos) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find(kRunLockName), std::string::npos) << ReadFile(output);
  }
}

}  // namespace
}  // namespace postrel
