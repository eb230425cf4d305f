// The Debian package as a new sysop meets it (label package, run by ./storevia package with the
// package's path in STOREVIA_DEB): lintian finds no error, and on a clean root (an overlay of this
// machine in a mount namespace of its own) the package installs, one BBS is set up with the
// network guide, a round runs quietly as the service runs it, mallutil status reads it, the units
// verify, and the package goes again leaving none of its files. Needs root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/postrel_testing.h"
#include "network/guidenet_testing.h"

namespace {

using postrel::testing::ChildProcess;
using postrel::testing::ReadFile;
using postrel::testing::TempFolder;

std::string Deb() {
  const char* deb = std::getenv("STOREVIA_DEB");
  return deb && *deb ? deb : "";
}

int RunFor(const std::vector<std::string>& argv, std::chrono::seconds limit, std::string* output) {
  TempFolder scratch;
  const std::string log = scratch.path() + "/out";
  ChildProcess run(argv, log);
  const int status = run.Wait(limit);
  if (status == -1) run.Kill();
  *output = ReadFile(log);
  return status;
}

TEST(DebianPackage, LintianFindsNoError) {
  if (Deb().empty()) GTEST_SKIP() << "STOREVIA_DEB names no package (./storevia package sets it)";
  if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed";
  std::string output;
  RunFor({"/usr/bin/lintian", "--tag-display-limit", "0", Deb()}, std::chrono::seconds(300), &output);
  EXPECT_EQ(output.find("\nE: "), std::string::npos) << output;
  EXPECT_NE(output.rfind("E: ", 0), 0u) << output;
}

TEST(DebianPackage, ANewSysopInstallsSetsUpOneBbsRunsARoundAndRemovesIt) {
  if (Deb().empty()) GTEST_SKIP() << "STOREVIA_DEB names no package (./storevia package sets it)";
  if (geteuid() != 0) GTEST_SKIP() << "a clean root needs root";
  const int port = network::testing::FreePort();
  std::string output;
  const int status = RunFor({"/bin/bash", std::string(STOREVIA_SOURCE_DIR) + "/packaging/new-sysop-trial.sh",
                             Deb(), std::to_string(port)},
                            std::chrono::seconds(300), &output);
  ASSERT_EQ(status, 0) << output;
  for (const char* said : {"mallutil (Storevia) ", "round status 0\n", "All is well.\n", "status exit 0\n",
                           "verified\n", "removed\n"}) {
    EXPECT_NE(output.find(said), std::string::npos) << said << " is missing:\n" << output;
  }
  EXPECT_EQ(output.find("the round said:"), std::string::npos) << output;
  EXPECT_EQ(output.find("left after removal"), std::string::npos) << output;
}

}  // namespace
