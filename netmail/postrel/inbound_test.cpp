// The inbound folder as the receiving steps take it: what a search of a kind finds and in what
// order, and a refused file moved aside with its problem line.
#include "netmail/postrel/inbound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

// The steps' Run over the test BBS, as a run makes it.
class InboundTest : public PostrelRunTest {
 protected:
  InboundTest() {
    Result<MallSite> loaded = LoadSite(bbs.mall, settings);
    if (!loaded) throw std::runtime_error(loaded.failure().detail);
    site.emplace(std::move(*loaded));
    serials.emplace(site->Directory(), clock);
    writer.emplace(NetmailSetup{site->netmail, site->config.mallDirectory, {}, 1}, clock, *serials);
  }
  postrel::Run MakeRun() { return {*site, *writer, clock, screen, problems}; }
  std::string Inbound(const std::string& name) const { return bbs.inbound + "/" + name; }
  // Places `name` in the inbound folder as its sender made it `seconds` after a fixed moment.
  void Place(const std::string& name, int seconds) const {
    WriteFile(Inbound(name), "from " + name);
    std::filesystem::last_write_time(Inbound(name), std::filesystem::file_time_type{} +
                                                        std::chrono::hours(24 * 365 * 30) +
                                                        std::chrono::seconds(seconds));
  }
  static std::vector<std::string> Names(const std::vector<ReceivedFile>& files) {
    std::vector<std::string> names;
    for (const ReceivedFile& file : files) names.push_back(file.name);
    return names;
  }

  std::optional<MallSite> site;
  std::optional<MsgidSerials> serials;
  std::optional<NetmailWriter> writer;
  Problems problems;
};

TEST_F(InboundTest, ArchivesAreTakenByTheirSendersTimeAndOnlyTheKindSearchedFor) {
  Place("01010103.ILL", 300);
  Place("01010101.ILL", 100);
  Place("01010102.ILL", 200);
  Place("01010102.ILL.1", 200);  // the mailer's duplicate name for a second one of that time
  Place("SHOP1.ORD", 50);
  Place("00640002.PKT", 10);
  Result<std::vector<ReceivedFile>> archives = SearchInbound(MakeRun(), kReceivedArchives);
  ASSERT_TRUE(archives) << archives.failure().detail;
  EXPECT_EQ(Names(*archives), (std::vector<std::string>{"01010101.ILL", "01010102.ILL",
                                                        "01010102.ILL.1", "01010103.ILL"}));
  EXPECT_TRUE(screen.Contains("Searching " + site->config.inboundDirectory + " for *.ILL..."));

  Result<std::vector<ReceivedFile>> orders = SearchInbound(MakeRun(), kReceivedOrders);
  ASSERT_TRUE(orders);
  EXPECT_EQ(Names(*orders), (std::vector<std::string>{"SHOP1.ORD"}));
  EXPECT_TRUE(
      screen.Contains("Searching " + site->config.inboundDirectory + " for Incoming Orders..."));
  EXPECT_TRUE(problems.empty());
}

struct QuarantineCase {
  const ReceivedKind* kind;
  const char* name;
  const char* problemEnd;  // what the problem says became of it, before "moved to"
  bool screenSaysWhere;
};

TEST_F(InboundTest, ARefusedFileIsMovedToQuarantineWithItsProblemLine) {
  const QuarantineCase cases[] = {
      {&kReceivedOrders, "HOME1.ORD", "; nothing appended, moved to ", false},
      {&kReceivedArchives, "01010101.ILL", "; nothing unpacked, moved to ", true},
  };
  for (const QuarantineCase& c : cases) {
    SCOPED_TRACE(c.name);
    problems.clear();
    screen.lines.clear();
    WriteFile(Inbound(c.name), "refused bytes");
    ASSERT_TRUE(Quarantine(MakeRun(), *c.kind, c.name, "it is not what it says", "not it"));

    EXPECT_FALSE(Exists(Inbound(c.name)));
    const std::string kept = bbs.MallFile("QUARANTN/") + c.name;
    EXPECT_EQ(ReadFile(kept), "refused bytes");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              site->InboundShown(c.name) + ": it is not what it says" + c.problemEnd + kept);
    const std::string refused = "Refused " + site->InboundShown(c.name) + ": not it";
    EXPECT_EQ(screen.Texts().back(),
              c.screenSaysWhere ? refused + " (kept in " + kept + ")" : refused);
  }
}

}  // namespace
}  // namespace postrel
