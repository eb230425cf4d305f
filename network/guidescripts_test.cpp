// The guide's scripts as the schedule runs them: the round on one BBS built from the guide's
// files (real CrashMail II, binkd and postrel), the purge of sent netmail, the busy flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/postrel_testing.h"
#include "network/guidenet_testing.h"

namespace network::testing {
namespace {

namespace fs = std::filesystem;
using postrel::testing::ChildProcess;
using postrel::testing::Exists;
using postrel::testing::FilesBelow;
using postrel::testing::ReadFile;
using postrel::testing::TempFolder;
using postrel::testing::WriteFile;

// A script of the guide run with `arguments` by sh: its exit status and what it printed.
int RunScript(const std::string& script, const std::vector<std::string>& arguments,
              std::string* output) {
  TempFolder scratch;
  const std::string log = scratch.path() + "/out";
  std::vector<std::string> argv{"/bin/sh", GuideFolder() + "/" + script};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess run(argv, log);
  const int status = run.Wait(std::chrono::seconds(30));
  *output = Exists(log) ? ReadFile(log) : "";
  return status;
}

// A stored message of 190 header bytes with `attributes` and a line of text.
void WriteMessage(const std::string& path, uint16_t attributes) {
  std::string bytes(190, ' ');
  bytes[186] = static_cast<char>(attributes & 0xff);
  bytes[187] = static_cast<char>(attributes >> 8);
  WriteFile(path, bytes + "\x01" "FLAGS KFS \r\n");
}

struct PurgeCase {
  const char* what;
  std::vector<std::pair<std::string, uint16_t>> messages;
  std::vector<std::string> left;
};

TEST(GuideScripts, PurgeDeletesTheSentMessagesOnlyAndKeepsTheHighWaterMark) {
  const std::vector<PurgeCase> cases{
      {"an empty netmail folder", {}, {}},
      {"the high-water mark alone, marked sent", {{"1.msg", 0x0008}}, {"1.msg"}},
      {"sent and unsent messages",
       {{"1.msg", 0x0000}, {"2.msg", 0x0199}, {"3.msg", 0x0191}, {"12.msg", 0x0008}},
       {"1.msg", "3.msg"}},
      {"a file that is no message beside them", {{"2.msg", 0x0199}, {"notes.txt", 0x0008}},
       {"notes.txt"}},
  };
  for (const PurgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder netmail;
    for (const auto& [name, attributes] : c.messages) WriteMessage(netmail.path() + "/" + name, attributes);
    std::string output;
    EXPECT_EQ(RunScript("purge-sent-netmail", {netmail.path()}, &output), 0);
    EXPECT_EQ(output, "") << "the purge is quiet";
    EXPECT_EQ(FilesBelow(netmail.path()), c.left);
  }
}

struct RoundCase {
  const char* what;
  std::function<void(GuideNetwork&)> damage;
  std::vector<std::string> failedSteps;  // as the round names them
  std::vector<std::string> notRun;       // steps the round log shows it left out
};

TEST(GuideScripts, TheRoundIsQuietWhenAllIsWellAndNamesEveryStepThatFailed) {
  if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
  const std::vector<RoundCase> cases{
      {"every folder and file in place", [](GuideNetwork&) {}, {}, {}},
      {"CrashMail's settings missing",
       [](GuideNetwork& net) { fs::remove(net.PathOf(0, "/etc/crashmail/crashmail.prefs")); },
       {"toss", "scan"}, {}},
      {"the inbound folder missing",
       [](GuideNetwork& net) { fs::remove_all(net.PathOf(0, "/var/spool/ftn/inb")); },
       {"toss", "postrel", "poll"}, {"purge"}},
      {"MAIL.CFG missing",
       [](GuideNetwork& net) { fs::remove(net.MallFile(0, "MAIL.CFG")); }, {"postrel"}, {"purge"}},
      {"binkd's settings missing",
       [](GuideNetwork& net) { fs::remove(net.PathOf(0, "/etc/binkd/binkd.cfg")); }, {"poll"}, {}},
  };
  const std::vector<std::string> steps{"toss", "postrel", "purge", "scan", "poll"};
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    GuideNetwork net(root.path(), {GuideBbses("mesh")[0]});
    ASSERT_EQ(net.Start(), "");
    c.damage(net);
    std::string output;
    const int status = net.Round(0, &output);
    EXPECT_EQ(status, c.failedSteps.empty() ? 0 : 1) << output;
    if (c.failedSteps.empty()) {
      EXPECT_EQ(output, "") << "nothing for cron to mail";
    }
    for (const std::string& step : steps) {
      const bool failed =
          std::find(c.failedSteps.begin(), c.failedSteps.end(), step) != c.failedSteps.end();
      EXPECT_EQ(output.find("mall-round: step " + step + " failed") != std::string::npos, failed)
          << step << ":\n" << output;
    }
    const std::string log = ReadFile(net.PathOf(0, "/var/log/binkd/mall-round.log"));
    for (const std::string& step : c.notRun) {
      EXPECT_NE(log.find(step + " left for"), std::string::npos) << log;
    }
  }
}

TEST(GuideScripts, TheRoundSaysSoWhenItCannotWriteItsLog) {
  if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
  TempFolder root;
  GuideNetwork net(root.path(), {GuideBbses("mesh")[0]});
  ASSERT_EQ(net.Start(), "");
  // A log folder that is not there (binkd, running, keeps its own log in the guide's one).
  const std::string defaults = net.PathOf(0, "/etc/default/mall-round");
  WriteFile(defaults, ReadFile(defaults) + "ROUND_LOG=" + root.path() + "/gone/mall-round.log\n");
  std::string output;
  EXPECT_EQ(net.Round(0, &output), 1);
  EXPECT_NE(output.find("mall-round: cannot write the round log"), std::string::npos) << output;
}

TEST(GuideScripts, BusyFlagsLeftByACrashAreClearedOnceBinkdIsDown) {
  if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
  TempFolder root;
  GuideNetwork net(root.path(), {GuideBbses("mesh")[0]});
  ASSERT_EQ(net.Start(), "");
  const std::string outbound = net.PathOf(0, "/var/spool/ftn/outb");
  fs::create_directories(outbound + ".002");
  for (std::string flag : {outbound + "/01740010.bsy", outbound + "/01740011.csy",
                                  outbound + ".002/00c80001.bsy"}) {
    WriteFile(flag, "");
  }
  WriteFile(outbound + "/01740010.flo", "");  // what the flag kept from being sent stays
  const std::string script = net.PathOf(0, "/usr/libexec/storevia/clear-busy-flags");
  auto clear = [&](std::string* output) {
    const std::string log = root.path() + "/clear.out";
    fs::remove(log);
    ChildProcess run({"/bin/sh", script}, log);
    const int status = run.Wait(std::chrono::seconds(30));
    *output = ReadFile(log);
    return status;
  };
  std::string output;
  // While binkd runs the flags may be its own: nothing is touched.
  EXPECT_EQ(clear(&output), 1);
  EXPECT_NE(output.find("is running; stop it first"), std::string::npos) << output;
  EXPECT_EQ(FilesBelow(outbound).size(), 3u);
  net.CrashDaemon(0);
  EXPECT_EQ(clear(&output), 0) << output;
  EXPECT_EQ(FilesBelow(outbound), std::vector<std::string>{"01740010.flo"});
  EXPECT_TRUE(FilesBelow(outbound + ".002").empty());
  EXPECT_NE(output.find("deleted " + outbound + "/01740010.bsy"), std::string::npos) << output;
}

}  // namespace
}  // namespace network::testing
