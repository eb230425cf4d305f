#include "netmail/postrel/distribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "netmail/postrel/archive.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

using namespace postrel::testing;

const malldata::NodeAddress kPoint = Address("1", "374", "17", "2");

class DistributeTest : public PostrelRunTest {
 protected:
  DistributeTest() : PostrelRunTest({kNorth, kPoint, kHere}) {}

  std::vector<std::string> EntryNames(const std::string& archive) {
    std::vector<std::string> names;
    Result<std::vector<ReadEntry>> entries = ReadArchive(archive);
    EXPECT_TRUE(entries) << archive;
    if (entries) {
      for (const ReadEntry& entry : *entries) names.push_back(entry.name);
    }
    return names;
  }
};

TEST_F(DistributeTest, OneArchiveOfTheRequestedStoresAndAMessageForEveryGroup) {
  bbs.AddStore("SHOP1", kHere);
  bbs.AddStore("SHOP2", kHere);
  bbs.RequestUpdate("SHOP1");
  bbs.RequestUpdate("SHOP2  ");
  bbs.RequestUpdate("SHOP1");
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);

  EXPECT_EQ(EntryNames(bbs.MallFile("03053307.ILL")),
            (std::vector<std::string>{"SEENBY.DAT", "SHOP1.INF", "SHOP1.STR", "SHOP1.DPT",
                                      "SHOP2.INF", "SHOP2.STR", "SHOP2.DPT"}));
  Result<std::vector<ReadEntry>> entries = ReadArchive(bbs.MallFile("03053307.ILL"));
  EXPECT_EQ((*entries)[0].bytes, "1\r\n374\r\n14\r\n0\r\n");
  EXPECT_EQ((*entries)[2].bytes, "store record of SHOP1");

  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 3u) << "every group, this BBS's own included";
  const std::pair<int, int> expected[] = {{16, 0}, {17, 2}, {14, 0}};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].number, static_cast<int>(i) + 1);
    // An archive of its own for every message, as the mailer deletes each once sent.
    std::string archive = bbs.mall + "/0305330" + std::to_string(7 + i) + ".ILL";
    EXPECT_EQ(messages[i].header.subject, archive);
    EXPECT_EQ(ReadFile(archive), ReadFile(bbs.MallFile("03053307.ILL")));
    EXPECT_EQ(std::filesystem::status(archive).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "it carries registry files";
    EXPECT_EQ(messages[i].header.destNode, expected[i].first);
    EXPECT_EQ(messages[i].header.destPoint, expected[i].second);
    EXPECT_NE(messages[i].text.find("\x01PID: Sendova v1.00 ferrin100\r\n"), std::string::npos);
  }
  EXPECT_TRUE(screen.Contains("Sending 03053308.ILL 1:374/17.2"));
  EXPECT_EQ(ReadFile(bbs.MallFile("update.log")), "") << "requests done";
  EXPECT_FALSE(Exists(bbs.MallFile("UPDATE.WRK")));
}

TEST_F(DistributeTest, AnArchiveNameThatExistsIsMovedOn) {
  bbs.AddStore("SHOP1", kHere);
  bbs.RequestUpdate("SHOP1");
  // An archive of an earlier run whose message the mailer has not sent yet.
  WriteFile(bbs.MallFile("03053307.ILL"), "an earlier archive");
  NetmailHeader waiting;
  waiting.subject = bbs.MallFile("03053307.ILL");
  waiting.attributes = kPostrelAttributes;
  WriteFile(bbs.netmail + "/1.msg", SerializeHeader(waiting));
  // A folder takes a name too.
  std::filesystem::create_directory(bbs.MallFile("03053308.ill"));
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(bbs.MallFile("03053307.ILL")), "an earlier archive");
  EXPECT_EQ(EntryNames(bbs.MallFile("03053309.ILL")).size(), 4u);
  ASSERT_EQ(bbs.Messages().size(), 4u);
  EXPECT_EQ(bbs.Messages()[1].header.subject, bbs.MallFile("03053309.ILL"));
}

TEST_F(DistributeTest, RequestsMadeDuringARunWaitForTheNextRun) {
  bbs.AddStore("SHOP1", kHere);
  bbs.RequestUpdate("SHOP1");
  // A run that stopped before its end left its requests in the work file.
  WriteFile(bbs.MallFile("UPDATE.WRK"), "OLDSHOP\r\n");
  Result<MallSite> site = LoadSite(bbs.mall, settings);
  ASSERT_TRUE(site);
  Result<std::vector<std::string>> codes = TakeOverUpdateLog(*site);
  ASSERT_TRUE(codes);
  EXPECT_EQ(*codes, (std::vector<std::string>{"OLDSHOP", "SHOP1"}));
  // A store owner asks while the run works.
  ASSERT_TRUE(malldata::AppendUpdateLog(DosPath(bbs.MallFile("update.log")), "SHOP2"));
  ASSERT_TRUE(FinishUpdateLog(*site));
  EXPECT_EQ(*malldata::ReadUpdateLog(DosPath(bbs.MallFile("update.log"))),
            (std::vector<std::string>{"SHOP2"}));
}

TEST_F(DistributeTest, NothingToPackWritesNoMessage) {
  bbs.RequestUpdate("NOSUCH");
  bbs.RequestUpdate("..\\ESCAPE");
  RunOutcome outcome = Run();
  EXPECT_TRUE(bbs.Messages().empty());
  EXPECT_EQ(outcome.exitStatus, 1) << "a request that is no store code is reported";
  EXPECT_TRUE(screen.Contains("Missing NOSUCH.INF"));
}

// An update archive as another BBS's postrel sends it.
void PlaceArchive(const TestBbs& bbs, const std::string& name, const malldata::NodeAddress& from,
                  const std::vector<std::string>& codes) {
  std::vector<ArchiveEntry> entries{{"SEENBY.DAT", "", malldata::SeenByText(from)}};
  for (const std::string& code : codes) {
    for (const char* extension : {".INF", ".STR", ".DPT"}) {
      entries.push_back({code + extension, "", "remote " + code + extension});
    }
  }
  ASSERT_TRUE(WriteArchive(bbs.inbound + "/" + name, entries));
}

TEST_F(DistributeTest, AReceivedArchiveIsUnpackedAndForwardedToAllButItsSender) {
  PlaceArchive(bbs, "01010101.ILL", kNorth, {"FARSHOP"});
  PlaceArchive(bbs, "01010102.ILL", kNorth, {"LATER"});
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);

  EXPECT_EQ(ReadFile(bbs.MallFile("FARSHOP.STR")), "remote FARSHOP.STR");
  EXPECT_EQ(std::filesystem::status(bbs.MallFile("FARSHOP.INF")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the registry file holds the manager password";
  EXPECT_FALSE(Exists(bbs.inbound + "/01010101.ILL"));
  EXPECT_FALSE(Exists(bbs.inbound + "/01010102.ILL")) << "every archive of the inbound folder";
  EXPECT_EQ(ReadFile(bbs.MallFile("LATER.STR")), "remote LATER.STR");

  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 4u) << "each to 1:374/17.2 and 1:374/14.0, not back to 1:374/16.0";
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].header.destNode, i % 2 == 0 ? 17 : 14) << i;
  }
  EXPECT_NE(messages[0].text.find("\x01PID: Postrel v1.00 ferrin100\r\n"), std::string::npos);
  EXPECT_EQ(messages[1].header.subject, bbs.MallFile("03053308.ILL"));
  Result<std::vector<ReadEntry>> forward = ReadArchive(bbs.MallFile("03053307.ILL"));
  ASSERT_TRUE(forward);
  ASSERT_EQ(forward->size(), 4u);
  EXPECT_EQ((*forward)[0].bytes, malldata::SeenByText(kHere)) << "names this BBS";
  EXPECT_EQ((*forward)[3].name, "FARSHOP.DPT");
  EXPECT_FALSE(Exists(bbs.MallFile("SEENBY.DAT")));
  EXPECT_FALSE(Exists(bbs.MallFile("seenby.dat")));
}

// Archives under duplicate names the mailer gave them are updates too, taken oldest first: the
// mailer keeps the time the sender made each.
TEST_F(DistributeTest, EveryReceivedArchiveIsTakenOldestFirstUnderAnyNameTheMailerGave) {
  const std::string farshopRegistry = *malldata::RegistryText(
      {kNorth.zone, kNorth.net, kNorth.node, kNorth.point, "Lund, SE", "FARSHOP", "pw", "Ann"},
      malldata::kDefaultScrambleKey);
  auto place = [&](const std::string& name, const std::string& text, int secondsAgo) {
    ASSERT_TRUE(
        WriteArchive(bbs.inbound + "/" + name, {{"SEENBY.DAT", "", malldata::SeenByText(kNorth)},
                                                {"FARSHOP.INF", "", farshopRegistry},
                                                {"FARSHOP.STR", "", text},
                                                {"FARSHOP.DPT", "", "products"}}));
    std::filesystem::last_write_time(
        bbs.inbound + "/" + name,
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  };
  place("01010101.IL0", "newest", 10);
  place("05050505.ILL", "oldest", 300);
  place("05050505.ILL.1", "between", 100);
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("FARSHOP.STR")), "newest");
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty()) << ::testing::PrintToString(FilesBelow(bbs.inbound));
  EXPECT_TRUE(screen.Contains("No Errors Detected"));
}

TEST_F(DistributeTest, WhatAStoppedRunLeftInTheWorkFolderIsRemoved) {
  std::filesystem::create_directory(bbs.MallFile("UNPACK"));
  WriteFile(bbs.MallFile("UNPACK/1"), std::string(4096, 'p'));
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_FALSE(Exists(bbs.MallFile("UNPACK")));
}

// Both size settings, the archive limit and the order file limit, in the one form.
TEST(SizeSettingsTest, AWholeNumberOfBytesOrOfKilobytesMegabytesOrGigabytes) {
  struct SizeSetting {
    const char* name;
    std::string platform::Settings::*field;
    Result<uint64_t> (*read)(const platform::Settings&);
    uint64_t fallback;
  };
  for (const SizeSetting& setting :
       {SizeSetting{"STOREVIA_ARCHIVE_LIMIT", &platform::Settings::archiveLimit,
                    &ArchiveLimitSetting, kDefaultArchiveLimit},
        SizeSetting{"STOREVIA_ORDER_LIMIT", &platform::Settings::orderLimit, &OrderLimitSetting,
                    kDefaultOrderLimit}}) {
    SCOPED_TRACE(setting.name);
    const std::pair<const char*, uint64_t> good[] = {{"", setting.fallback}, {"1000", 1000},
                                                     {"64K", 64ull << 10},   {"512M", 512ull << 20},
                                                     {"512m", 512ull << 20}, {"1024G", 1ull << 40}};
    platform::Settings settings;
    for (const auto& [value, limit] : good) {
      settings.*setting.field = value;
      Result<uint64_t> read = setting.read(settings);
      ASSERT_TRUE(read) << value << ": " << read.failure().detail;
      EXPECT_EQ(*read, limit) << value;
    }
    for (const char* value : {"0", "-5", "12X", "M", "1.5M", "1025G", " 5", "99999999999999"}) {
      settings.*setting.field = value;
      Result<uint64_t> read = setting.read(settings);
      ASSERT_FALSE(read) << value;
      EXPECT_NE(read.failure().detail.find(setting.name), std::string::npos);
    }
    const std::string variable = std::string(setting.name) + "=8M";
    const char* environment[] = {variable.c_str(), nullptr};
    EXPECT_EQ(*setting.read(platform::SettingsFromEnvironment(environment)), 8ull << 20);
  }
}

TEST_F(DistributeTest, AnArchiveOverTheConfiguredLimitIsQuarantined) {
  PlaceArchive(bbs, "01010101.ILL", kNorth, {"FARSHOP"});
  settings.archiveLimit = "40";
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find("more than the limit of 40 bytes"), std::string::npos)
      << outcome.errors.back();
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/01010101.ILL")));
  EXPECT_FALSE(Exists(bbs.MallFile("FARSHOP.STR")));
}

// An archive from kNorth of a new store whose product file is `productBytes` long.
void PlaceStoreOfSize(const TestBbs& bbs, const std::string& name, size_t productBytes) {
  ASSERT_TRUE(WriteArchive(bbs.inbound + "/" + name,
                           {{"SEENBY.DAT", "", malldata::SeenByText(kNorth)},
                            {"BIGSHOP.INF", "", "remote BIGSHOP.INF"},
                            {"BIGSHOP.DPT", "", std::string(productBytes, 'p')}}));
}

// STOREVIA_ARCHIVE_LIMIT is the whole archive's, and one entry may take all of it; the sysop is
// told which entry was too large or passed the limit.
TEST_F(DistributeTest, OneEntryMayTakeTheWholeLimitAndTheOneThatPassesItIsNamed) {
  settings.archiveLimit = "4K";
  const size_t others =
      malldata::SeenByText(kNorth).size() + std::string("remote BIGSHOP.INF").size();
  const struct {
    const char* what;
    size_t productBytes;
    const char* refusal;  // nullptr: taken in
  } cases[] = {
      {"the_rest_of_the_limit", 4096 - others, nullptr},
      {"one_byte_past_the_limit_in_all", 4096 - others + 1,
       "more than the limit of 4096 bytes (STOREVIA_ARCHIVE_LIMIT), passed in the entry "
       "\"BIGSHOP.DPT\""},
      {"larger_than_the_limit_alone", 4097,
       "the entry \"BIGSHOP.DPT\" is too large: 4097 bytes, more than the limit of 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"BIGSHOP.INF", "BIGSHOP.DPT"})
      std::filesystem::remove(bbs.MallFile(file));
    PlaceStoreOfSize(bbs, "01010101.ILL", c.productBytes);
    RunOutcome outcome = Run();
    if (c.refusal == nullptr) {
      EXPECT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
      EXPECT_EQ(std::filesystem::file_size(bbs.MallFile("BIGSHOP.DPT")), c.productBytes);
      continue;
    }
    EXPECT_EQ(outcome.exitStatus, 1);
    ASSERT_FALSE(outcome.errors.empty());
    EXPECT_NE(outcome.errors.back().find(c.refusal), std::string::npos) << outcome.errors.back();
    EXPECT_TRUE(screen.Contains(c.refusal));
    EXPECT_FALSE(Exists(bbs.MallFile("BIGSHOP.DPT")));
  }
}

// One archive of more entries than an update archive may hold installs nothing.
TEST_F(DistributeTest, AnArchiveOfTooManyEntriesIsQuarantinedWhole) {
  std::vector<ArchiveEntry> entries{{"SEENBY.DAT", "", malldata::SeenByText(kNorth)}};
  for (size_t i = 0; i < kMaxArchiveEntries; ++i) {
    entries.push_back({"MANY" + std::to_string(i) + ".INF", "", "remote registry"});
  }
  ASSERT_TRUE(WriteArchive(bbs.inbound + "/01010101.ILL", entries));
  const std::vector<std::string> before = FilesBelow(bbs.mall);
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find("holds 10001 entries, more than the 10000"),
            std::string::npos)
      << outcome.errors.back();
  std::vector<std::string> expected = before;
  for (const char* added : {"POSTREL.LCK", "QUARANTN/01010101.ILL"}) expected.push_back(added);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(bbs.mall), expected);
}

// This BBS never sends an archive another would refuse for its entries: more stores than one
// archive holds go in several, each store's files together.
TEST_F(DistributeTest, MoreStoresThanOneArchiveHoldsGoInSeveral) {
  constexpr int kStores = kMaxArchiveEntries / 3 + 1;  // 3,334 stores: 10,003 entries
  std::string log;
  for (int i = 0; i < kStores; ++i) {
    const std::string code = "S" + std::to_string(i);
    bbs.AddStore(code, kHere);
    log += code + "\r\n";
  }
  WriteFile(bbs.MallFile("update.log"), log);
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 6u) << "two archives for each of the three groups";
  std::map<std::string, int> stores;
  for (const TestBbs::Message& message : {messages[0], messages[3]}) {
    const std::vector<std::string> names = EntryNames(message.header.subject);
    ASSERT_FALSE(names.empty());
    EXPECT_LE(names.size(), kMaxArchiveEntries);
    EXPECT_EQ(names[0], "SEENBY.DAT");
    for (size_t i = 1; i < names.size(); ++i) ++stores[names[i].substr(0, names[i].size() - 4)];
  }
  EXPECT_EQ(stores.size(), static_cast<size_t>(kStores));
  for (const auto& [code, files] : stores) EXPECT_EQ(files, 3) << code;
}

struct HostileCase {
  const char* what;
  std::vector<ArchiveEntry> entries;
  bool zip = true;
  bool hugeEntry = false;  // adds a product file larger than STOREVIA_ARCHIVE_LIMIT
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileArchiveTest : public DistributeTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchiveTest, WritesNothingAndIsKeptInQuarantine) {
  const HostileCase& c = GetParam();
  bbs.AddStore("SHOP1", kHere);
  std::string archive = bbs.inbound + "/66666666.ILL";
  if (c.zip) {
    std::vector<ArchiveEntry> entries = c.entries;
    if (c.hugeEntry) {
      settings.archiveLimit = "1M";
      entries.push_back({"SHOP1.DPT", "", std::string((1 << 20) + 1, '\0')});
    }
    ASSERT_TRUE(WriteArchive(archive, entries));
  } else {
    WriteFile(archive, "MZ this is no zip");
  }
  std::vector<std::string> mallBefore = FilesBelow(bbs.mall);
  std::vector<std::string> rootBefore = FilesBelow(folder.path());

  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find("66666666.ILL"), std::string::npos) << outcome.errors.back();

  std::vector<std::string> mallAfter = FilesBelow(bbs.mall);
  std::vector<std::string> expected = mallBefore;
  for (const char* added : {"POSTREL.LCK", "QUARANTN/66666666.ILL"}) expected.push_back(added);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(mallAfter, expected);
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP1.STR")), "store record of SHOP1");
  EXPECT_FALSE(Exists(folder.path() + "/x"));
  EXPECT_FALSE(Exists(folder.path() + "/abs.STR"));
  EXPECT_FALSE(Exists(bbs.inbound + "/66666666.ILL"));
  EXPECT_TRUE(bbs.Messages().empty()) << "nothing is forwarded";
  EXPECT_EQ(FilesBelow(folder.path()).size(), rootBefore.size() + 1) << "only the lock is new";
}

const std::string kNorthSeenBy = malldata::SeenByText(Address("1", "374", "16", "0"));

INSTANTIATE_TEST_SUITE_P(
    Entries, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"parent", {{"SEENBY.DAT", "", kNorthSeenBy}, {"../x", "", "escaped"}}},
        HostileCase{"parent_store", {{"SEENBY.DAT", "", kNorthSeenBy}, {"../SHOP1.STR", "", "e"}}},
        HostileCase{"absolute", {{"SEENBY.DAT", "", kNorthSeenBy}, {"/tmp/abs.STR", "", "e"}}},
        HostileCase{"folder", {{"SEENBY.DAT", "", kNorthSeenBy}, {"SUB/SHOP1.STR", "", "e"}}},
        HostileCase{"unlisted_extension",
                    {{"SEENBY.DAT", "", kNorthSeenBy}, {"SHOP1.EXE", "", "MZ"}}},
        HostileCase{"mail_config", {{"SEENBY.DAT", "", kNorthSeenBy}, {"MAIL.CFG", "", "x"}}},
        HostileCase{"sender_outside_the_node_list",
                    {{"SEENBY.DAT", "", malldata::SeenByText(Address("9", "9", "9", "0"))},
                     {"SHOP1.STR", "", "taken over"}}},
        HostileCase{"no_seen_by", {{"SHOP1.STR", "", "taken over"}}},
        HostileCase{"not_a_zip", {}, false},
        HostileCase{"huge_entry", {{"SEENBY.DAT", "", kNorthSeenBy}}, true, true}),
    [](const ::testing::TestParamInfo<HostileCase>& named) {
      return std::string(named.param.what);
    });

}  // namespace
}  // namespace postrel
