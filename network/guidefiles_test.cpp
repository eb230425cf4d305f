// The network guide's files against the README that quotes them and against the layout and
// users of the Debian binkd and crashmail packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "netmail/postrel/postrel_testing.h"
#include "network/guidenet_testing.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "tools/demomall.h"

namespace network::testing {
namespace {

namespace fs = std::filesystem;
using postrel::testing::Exists;
using postrel::testing::ReadFile;

std::string Readme() { return ReadFile(std::string(STOREVIA_SOURCE_DIR) + "/README.md"); }

// Every guide file: the configurations of each BBS and the scripts.
std::vector<std::string> GuideFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(GuideFolder())) {
    const std::string relative = fs::relative(entry.path(), GuideFolder()).string();
    if (entry.is_regular_file() && relative.find('/') != std::string::npos) files.push_back(relative);
  }
  for (const char* script : {"mall-round", "purge-sent-netmail", "clear-busy-flags"}) {
    files.push_back(script);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether the README holds `text` whole as one fenced block.
bool QuotedAsABlock(const std::string& readme, const std::string& text) {
  for (size_t at = readme.find("\n" + text + "```\n"); at != std::string::npos;
       at = readme.find("\n" + text + "```\n", at + 1)) {
    const size_t fence = readme.rfind('\n', at - 1);
    if (readme.compare(fence + 1, 3, "```") == 0) return true;
  }
  return false;
}

TEST(GuideFiles, TheReadmeQuotesTheExampleBbsesFilesWhole) {
  const std::string readme = Readme();
  // The example BBS in both networks, the leaf of the hub, and the scripts every BBS runs; the
  // other BBSes' files differ from these in their addresses only.
  for (std::string file :
       {"mesh/lighthouse/MAIL.CFG", "mesh/lighthouse/node.dat", "mesh/lighthouse/crashmail.prefs",
        "mesh/lighthouse/binkd.cfg", "hub/lighthouse/crashmail.prefs", "hub/north/node.dat",
        "hub/north/binkd.cfg", "hub/north/crashmail.prefs", "mall-round", "purge-sent-netmail",
        "clear-busy-flags"}) {
    EXPECT_TRUE(QuotedAsABlock(readme, GuideFile(file))) << file << " is not quoted whole";
  }
}

TEST(GuideFiles, EveryFolderTheFilesUseIsInTheFolderTable) {
  const std::vector<std::string> table = FolderTable(Readme());
  ASSERT_FALSE(table.empty());
  const std::set<std::string> folders(table.begin(), table.end());
  // Paths the guide's files name outside /etc and /usr (which the packages bring).
  const std::regex path(R"((/(var|srv)/[^\s"';|)]*))");
  for (const std::string& file : GuideFiles()) {
    const std::string text = GuideFile(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator();
         ++it) {
      std::string named = (*it)[1];
      while (named.size() > 1 && named.back() == '/') named.pop_back();
      const std::string parent = fs::path(named).parent_path().string();
      // The own zone's outbound stands for those of other zones too ("outb.002").
      const bool inTable = folders.count(named) || folders.count(parent) ||
                           (named.find(".*") != std::string::npos && folders.count(named.substr(0, named.find(".*"))));
      EXPECT_TRUE(inTable) << file << " names " << named << ", which the folder table leaves out";
    }
  }
}

TEST(GuideFiles, BinkdWritesOnlyWhereTheDebianServiceLetsIt) {
  const std::string unit = "/lib/systemd/system/binkd.service";
  if (!Exists(unit)) GTEST_SKIP() << "the Debian binkd package is not installed";
  std::vector<std::string> writable;
  std::istringstream lines(ReadFile(unit));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ReadWritePaths=", 0) == 0) writable.push_back(line.substr(15));
  }
  ASSERT_FALSE(writable.empty());
  const std::set<std::string> writes{"domain", "inbound", "inbound-nonsecure", "temp-inbound", "log",
                                     "pid-file"};
  for (const std::string& file : GuideFiles()) {
    if (fs::path(file).filename() != "binkd.cfg") continue;
    std::istringstream config(GuideFile(file));
    int checked = 0;
    for (std::string line; std::getline(config, line);) {
      std::istringstream words(line);
      std::string keyword, value;
      words >> keyword >> value;
      if (!writes.count(keyword)) continue;
      if (keyword == "domain") words >> value;  // domain NAME PATH ZONE
      ++checked;
      const bool allowed = std::any_of(writable.begin(), writable.end(), [&](std::string folder) {
        if (folder.back() != '/') folder += '/';
        return value.rfind(folder, 0) == 0;
      });
      EXPECT_TRUE(allowed) << file << ": " << keyword << " " << value
                           << " is outside the service's ReadWritePaths";
    }
    EXPECT_EQ(checked, static_cast<int>(writes.size())) << file;
  }
}

// The larger networks of the stress test follow the guide's files with their own addresses: every
// BBS's MAIL.CFG names it, and each pair of neighbours has one session password on both sides.
TEST(GuideFiles, NetworksMadeAfterTheGuideAreConsistentPairByPair) {
  const std::vector<std::vector<int>> links{{1, 2, 3}, {0}, {0, 3}, {0, 2}};
  const std::vector<BbsFiles> bbses = MadeAfterTheGuide(links, {0});
  ASSERT_EQ(bbses.size(), links.size());
  auto password = [](const BbsFiles& from, const BbsFiles& to) {
    std::istringstream lines(from.binkdCfg);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("node " + Aka(to.address) + "@", 0) == 0) return line.substr(line.rfind(' ') + 1);
    }
    return std::string("(none)");
  };
  for (size_t i = 0; i < bbses.size(); ++i) {
    const std::vector<std::string> mailCfg = [&] {
      std::vector<std::string> lines;
      std::istringstream in(bbses[i].mailCfg);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }();
    ASSERT_GE(mailCfg.size(), 8u);
    EXPECT_EQ(mailCfg[1] + ":" + mailCfg[2] + "/" + mailCfg[3] + "." + mailCfg[4], AkaWithPoint(bbses[i].address));
    EXPECT_NE(bbses[i].crashmailPrefs.find("AKA " + AkaWithPoint(bbses[i].address) + "\n"), std::string::npos);
    platform::Result<std::vector<NodeAddress>> nodes = malldata::ParseNodeList(bbses[i].nodeDat);
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->size(), links[i].size());
    for (int j : links[i]) {
      EXPECT_EQ(password(bbses[i], bbses[j]), password(bbses[j], bbses[i])) << i << " and " << j;
      EXPECT_NE(password(bbses[i], bbses[j]), "(none)") << i << " and " << j;
    }
  }
  // The leaf sends everything through its hub; BBS 3 reaches the hub's leaf 1 through the hub.
  EXPECT_NE(bbses[1].crashmailPrefs.find("ROUTE \"*:*/*.*\" \"" + AkaWithPoint(bbses[0].address) + "\""),
            std::string::npos);
  EXPECT_NE(bbses[3].crashmailPrefs.find("ROUTE \"" + AkaWithPoint(bbses[1].address) + "\" \"" +
                                         AkaWithPoint(bbses[0].address) + "\""),
            std::string::npos);
}

// The demo mall is The Lighthouse of the guide, and its store of another BBS lives on a BBS of
// the guide's network, so the guide's network carries its orders home.
TEST(GuideFiles, TheDemoMallsStoresLiveOnBbsesOfTheGuidesNetwork) {
  postrel::testing::TempFolder mall;
  platform::TestClock clock(postrel::testing::kMarch5);
  ASSERT_TRUE(tools::WriteDemoMall(mall.path(), std::string(STOREVIA_SOURCE_DIR) + "/demo",
                                   clock.Now(), malldata::kDefaultScrambleKey));
  const BbsFiles lighthouse = GuideBbses("mesh")[0];
  ASSERT_EQ(lighthouse.name, "lighthouse");
  platform::Result<malldata::MailConfig> config =
      malldata::ReadMailConfig(platform::DosPath(mall.path() + "/MAIL.CFG"));
  ASSERT_TRUE(config);
  EXPECT_EQ(malldata::AddressText(config->address), AkaWithPoint(lighthouse.address));
  platform::Result<std::vector<NodeAddress>> guideNodes = malldata::ParseNodeList(lighthouse.nodeDat);
  platform::Result<std::vector<NodeAddress>> demoNodes =
      malldata::ReadNodeList(platform::DosPath(mall.path() + "/node.dat"));
  ASSERT_TRUE(guideNodes && demoNodes);
  std::set<std::string> others, demoList;
  for (const NodeAddress& node : *guideNodes) others.insert(AkaWithPoint(node));
  for (const NodeAddress& node : *demoNodes) demoList.insert(AkaWithPoint(node));
  EXPECT_EQ(demoList, others);
  std::set<std::string> reachable = others;
  reachable.insert(AkaWithPoint(lighthouse.address));
  int stores = 0;
  for (const auto& entry : fs::directory_iterator(mall.path())) {
    if (entry.path().extension() != ".INF") continue;
    ++stores;
    platform::Result<std::string> home =
        malldata::ReadRoutingAddress(platform::DosPath(entry.path().string()));
    ASSERT_TRUE(home);
    EXPECT_TRUE(reachable.count(*home)) << entry.path().filename() << " lives on " << *home;
  }
  EXPECT_EQ(stores, 3);
}

}  // namespace
}  // namespace network::testing
