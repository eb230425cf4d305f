// A real tosser reads postrel's messages: CrashMail II scans the netmail folder and writes
// BinkleyTerm-style flow files naming the attached files for each destination node.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace postrel {
namespace {

using namespace postrel::testing;

namespace fs = std::filesystem;

const malldata::NodeAddress kSixteen = Address("1", "374", "16", "0");
const malldata::NodeAddress kSeventeen = Address("1", "374", "17", "0");

bool HaveCrashMail() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (access((std::string(dir) + "/crashmail").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The files a flow file sends, without their "^" (delete after sending) prefix.
std::vector<std::string> FlowFiles(const std::string& flow) {
  std::vector<std::string> files;
  for (const std::string& line : malldata::SplitLines(ReadFile(flow))) {
    if (line.empty()) continue;
    files.push_back(line[0] == '^' || line[0] == '#' || line[0] == '~' ? line.substr(1) : line);
  }
  return files;
}

// The flow file of a node of net 374 (hex net and node, any flavour: .flo .clo .dlo .hlo).
std::string FlowFileFor(const std::string& outbound, int node) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04x%04x", 374, node);
  for (const auto& entry : fs::directory_iterator(outbound)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0 && name.size() == 12 && name.substr(10) == "lo") {
      return entry.path().string();
    }
  }
  return "";
}

class CrashMailTest : public ::testing::Test {
 protected:
  CrashMailTest() : bbs(folder.path(), kHere, {kSixteen, kSeventeen}), root(folder.path()) {
    for (const char* dir : {"/outbound", "/packets", "/temp", "/cminbound"}) {
      fs::create_directories(root + dir);
    }
    WriteFile(root + "/crashmail.prefs",
              malldata::JoinLines(
                  {"SYSOP \"Sysop\"", "LOGFILE \"" + root + "/crashmail.log\"", "LOGLEVEL 3",
                   "DUPEFILE \"" + root + "/dupes\" 200", "DUPEMODE BAD",
                   "INBOUND \"" + root + "/cminbound\"", "OUTBOUND \"" + root + "/outbound\"",
                   "TEMPDIR \"" + root + "/temp\"", "CREATEPKTDIR \"" + root + "/temp\"",
                   "PACKETDIR \"" + root + "/packets\"", "STATSFILE \"" + root + "/stats\"",
                   "MSG_HIGHWATER", "AKA 1:374/14.0",
                   "NETMAIL \"NETMAIL\" 1:374/14.0 MSG \"" + bbs.netmail + "\"",
                   "AREA \"BAD\" 1:374/14.0 MSG \"" + root + "/bad\"",
                   "ROUTE \"*:*/*.*\" \"*:*/*.*\" 1:374/14.0"}));
    // CrashMail keeps its high-water mark in 1.msg and never exports it.
    settings.netmailFirst = "2";
  }

  // CrashMail's scan of the netmail folder; its log is `log`.
  void Scan() {
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    platform::RealProcesses processes;
    int status = processes.Run(
        {{"crashmail", "SETTINGS", root + "/crashmail.prefs", "SCAN"}, root, -1, out, out});
    ::close(out);
    ASSERT_EQ(status, 0) << ReadFile(log);
    EXPECT_EQ(ReadFile(log).find("message lost"), std::string::npos) << ReadFile(log);
  }

  RunOutcome Run() { return RunPostrel(bbs.mall, clock, screen, settings); }

  platform::Settings settings;

  TempFolder folder;
  TestBbs bbs;
  const std::string root;
  const std::string log = root + "/crashmail.out";
  platform::TestClock clock{platform::DateTime{1994, 3, 5, 21, 7, 33, 0}};
  RecordingScreen screen;
};

TEST_F(CrashMailTest, RoutesEveryOrderAndUpdateToItsNodeWithItsFile) {
  if (!HaveCrashMail()) GTEST_SKIP() << "crashmail is not installed";
  bbs.AddStore("HOME1", kHere);
  bbs.AddStore("FAR16", kSixteen);
  bbs.AddStore("FAR17", kSeventeen);
  const std::string order16 = "\x01\r\n---- NEW ORDER ----\r\nfor 16\r\n";
  const std::string order17 = "\x01\r\n---- NEW ORDER ----\r\nfor 17\r\n";
  WriteFile(bbs.MallFile("FAR16.ORD"), order16);
  WriteFile(bbs.MallFile("FAR17.ORD"), order17);
  bbs.RequestUpdate("HOME1");

  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  ASSERT_EQ(bbs.Messages().size(), 4u) << "two updates, two orders";
  EXPECT_EQ(bbs.Messages()[0].number, 2);
  // What each message attaches, as it is now.
  std::map<int, std::vector<std::string>> expected;
  for (const TestBbs::Message& message : bbs.Messages()) {
    expected[message.header.destNode].push_back(ReadFile(message.header.subject));
  }

  ASSERT_NO_FATAL_FAILURE(Scan());

  for (int node : {16, 17}) {
    std::string flow = FlowFileFor(root + "/outbound", node);
    ASSERT_FALSE(flow.empty()) << "no flow file for 1:374/" << node << "\n" << ReadFile(log);
    std::vector<std::string> sent;
    for (const std::string& file : FlowFiles(flow)) {
      if (fs::path(file).extension() != ".pkt") sent.push_back(ReadFile(file));
    }
    std::sort(sent.begin(), sent.end());
    std::sort(expected[node].begin(), expected[node].end());
    EXPECT_EQ(sent, expected[node]) << "1:374/" << node << ": " << ReadFile(flow);
    bool hasArchive = std::any_of(sent.begin(), sent.end(), [](const std::string& bytes) {
      return bytes.rfind("PK", 0) == 0;
    });
    EXPECT_TRUE(hasArchive) << "the update archive goes to 1:374/" << node;
  }
  for (const TestBbs::Message& message : bbs.Messages()) {
    EXPECT_TRUE(message.header.attributes & attribute::kSent) << message.number;
  }

  // CrashMail copied the attachments and left the originals: the next run clears them away and
  // sends nothing twice.
  outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_TRUE(FilesBelow(bbs.MallFile("SPOOL")).empty());
  Result<std::vector<std::string>> archives = platform::ListFiles(DosPath(bbs.mall), "*.ILL");
  ASSERT_TRUE(archives);
  EXPECT_TRUE(archives->empty()) << ::testing::PrintToString(*archives);
  std::vector<TestBbs::Message> after = bbs.Messages();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().number, 1) << "CrashMail's high-water mark";
  EXPECT_EQ(after.size(), 5u) << "no new message";
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR16.ORD")), "");
}

// CrashMail copies an attachment into its PACKETDIR under the file's own name and replaces a copy
// of that name the mailer has not sent yet: a store's new orders travel under a name of their
// own, beside the earlier copy, and go out at once.
TEST_F(CrashMailTest, NewOrdersTravelBesideTheEarlierCopyUnderANameOfTheirOwn) {
  if (!HaveCrashMail()) GTEST_SKIP() << "crashmail is not installed";
  settings.tosserCopies = root + "/packets";
  bbs.AddStore("FAR16", kSixteen);
  const std::string first = "\x01\r\n---- NEW ORDER ----\r\nfirst\r\n";
  const std::string second = "\x01\r\n---- NEW ORDER ----\r\nother\r\n";  // the same size
  WriteFile(bbs.MallFile("FAR16.ORD"), first);
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_NO_FATAL_FAILURE(Scan());
  // More orders before the mailer has called, in the same second.
  WriteFile(bbs.MallFile("FAR16.ORD"), second);
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_NO_FATAL_FAILURE(Scan());
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR16.ORD")), "");

  std::vector<std::string> copies = FilesBelow(root + "/packets");
  std::erase_if(copies, [](const std::string& name) { return name.find(".ORD") == std::string::npos; });
  ASSERT_EQ(copies.size(), 2u) << ::testing::PrintToString(FilesBelow(root + "/packets"));
  std::vector<std::string> held;
  for (const std::string& name : copies) held.push_back(ReadFile(root + "/packets/" + name));
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{first, second}));
  // Both in the flow file of 1:374/16, each to be deleted once sent.
  std::vector<std::string> flow = FlowFiles(FlowFileFor(root + "/outbound", 16));
  for (const std::string& name : copies) {
    EXPECT_NE(std::find(flow.begin(), flow.end(), root + "/packets/" + name), flow.end()) << name;
  }
}

}  // namespace
}  // namespace postrel
