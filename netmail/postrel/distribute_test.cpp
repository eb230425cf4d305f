/*
 * Checks how store updates leave and enter a BBS by running postrel whole on a mall set up for
 * each test, then judging by what is left behind: the messages, the archives they attach, the
 * screen, the exit status and the files on disk. A test first places stores, requests or received
 * archives and changes `settings`, and only then calls Run(), so the order of these steps matters.
 * One test calls the update log functions directly, to act between them, and another reads the
 * size settings without a run. The hostile archives use the same fixture in one parameterised test
 * that compares file lists from before and after.
 */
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
#include "netmail/postrel/seenby.h"
#include "netmail/postrel/versions.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::ArchiveEntry;
using platform::WriteArchive;

// The only address here with a point other than 0, so a header that loses its point number shows
// up as a wrong receiver.
const malldata::NodeAddress kPoint = Address("1", "374", "17", "2");

// With three BBSes, the expected counts follow: an update homed here gives two messages per
// archive, one from kNorth gives a single forward, to kPoint. Another address in the list would
// change the message counts of these tests.
class DistributeTest : public PostrelRunTest {
 protected:
  DistributeTest() : PostrelRunTest({kNorth, kPoint, kHere}) {}

  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. An archive that
  // cannot be read gives an empty list, so the caller's own check of the names fails as well.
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
  // Three requests name two stores: trailing spaces are no part of a code, and a repeated code is
  // packed once. The archive therefore holds one seen-by file and 2 x 3 store files, seven
  // entries.
  bbs.RequestUpdate("SHOP2  ");
  bbs.RequestUpdate("SHOP1");
  RunOutcome outcome = Run();
  ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);

  std::vector<TestBbs::Message> messages = bbs.Messages();
  ASSERT_EQ(messages.size(), 2u) << "every group but this BBS, which has the update";
  // A message's subject is the full path of the archive it attaches, which is how the tests get
  // from a message to what it sends.
  const std::string first = messages[0].header.subject;
  EXPECT_EQ(EntryNames(first), (std::vector<std::string>{"SEENBY.DAT", "SHOP1.INF", "SHOP1.STR",
                                                         "SHOP1.DPT", "SHOP2.INF", "SHOP2.STR",
                                                         "SHOP2.DPT"}));
  Result<std::vector<ReadEntry>> entries = ReadArchive(first);
  ASSERT_TRUE(entries);
  EXPECT_EQ((*entries)[2].bytes, "store record of SHOP1");
  // The seen-by file names this BBS for BBSes of older programs, then every BBS that has the
  // update now, and the version of each store: the seconds of this BBS's clock.
  const uint64_t version = static_cast<uint64_t>(EpochSeconds(kMarch5));
  // Compared byte for byte, so line ends and order count. The first four lines are the address
  // 1:374/14.0 taken apart, and both stores carry the same version because they go out in one run.
  EXPECT_EQ((*entries)[0].bytes,
            "1\r\n374\r\n14\r\n0\r\nSEEN-BY 1:374/14.0\r\nSEEN-BY 1:374/16.0\r\n"
            "SEEN-BY 1:374/17.2\r\nVERSION SHOP1 " + std::to_string(version) +
                "\r\nVERSION SHOP2 " + std::to_string(version) + "\r\n");

  // Node and point of each receiver in message order: 1:374/16.0, then 1:374/17.2.
  const std::pair<int, int> expected[] = {{16, 0}, {17, 2}};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].number, static_cast<int>(i) + 1);
    // An archive of its own for every message, as the mailer deletes each once sent, named by
    // this BBS and the batch.
    const std::string archive = messages[i].header.subject;
    const std::string name = std::filesystem::path(archive).filename().string();
    EXPECT_EQ(name.substr(0, 9), "1-374-14-") << name;
    EXPECT_EQ(archive, bbs.MallFile(name));
    // The two files differ in name but not in bytes: one seen-by text serves both receivers, as it
    // already names each of them.
    EXPECT_EQ(ReadFile(archive), ReadFile(first));
    EXPECT_EQ(std::filesystem::status(archive).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "it carries registry files";
    EXPECT_EQ(messages[i].header.destNode, expected[i].first);
    EXPECT_EQ(messages[i].header.destPoint, expected[i].second);
    // The escape ends after 01 because P is no hexadecimal digit; text starting with a digit or A
    // to F would be drawn into it. An update of this BBS's own stores carries this PID, a
    // forwarded one the Postrel PID checked further down.
    EXPECT_NE(messages[i].text.find("\x01PID: Sendova v1.00 ferrin100\r\n"), std::string::npos);
  }
  EXPECT_NE(messages[0].header.subject, messages[1].header.subject);
  EXPECT_TRUE(screen.Contains(
      "Sending " + std::filesystem::path(messages[1].header.subject).filename().string() +
      " 1:374/17.2"));
  EXPECT_EQ(ReadFile(bbs.MallFile("update.log")), "") << "requests done";
  EXPECT_FALSE(Exists(bbs.MallFile("UPDATE.WRK")));
  // The home notes each version it sent, with what went out.
  for (const char* code : {"SHOP1", "SHOP2"}) {
    std::optional<StoreVersions> versions =
        ParseStoreVersions(ReadFile(bbs.MallFile(std::string(code) + ".VER")));
    ASSERT_TRUE(versions) << code;
    EXPECT_EQ(versions->home, "1:374/14.0");
    ASSERT_EQ(versions->sent.size(), 1u);
    EXPECT_EQ(versions->sent[0].version, version);
  }

  // The next update within the same second gets the next version.
  bbs.RequestUpdate("SHOP1");
  ASSERT_EQ(Run().exitStatus, 0);
  std::optional<StoreVersions> versions = ParseStoreVersions(ReadFile(bbs.MallFile("SHOP1.VER")));
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->sent.size(), 2u);
  // The earlier version stays in front of the new one. The number has to grow even when the clock
  // does not, since a BBS passes over a store it already holds in that version or a newer one.
  EXPECT_EQ(versions->sent[1].version, version + 1);
}

TEST_F(DistributeTest, AnArchiveNameThatIsTakenIsPassedOver) {
  bbs.AddStore("SHOP1", kHere);
  bbs.RequestUpdate("SHOP1");
  // The serials of this mall were lost and begin again where an earlier archive's name was.
  WriteFile(bbs.MallFile("POSTREL.MID"), "30000000\r\n");
  WriteFile(bbs.MallFile("1-374-14-30000000.ILL"), "an earlier archive");
  // A folder takes a name too.
  std::filesystem::create_directory(bbs.MallFile("1-374-14-30000001.ill"));
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(bbs.MallFile("1-374-14-30000000.ILL")), "an earlier archive");
  ASSERT_EQ(bbs.Messages().size(), 2u);
  // Serial 30000000 is taken by a file and 30000001 by a folder whose extension is in the other
  // case, so the two messages get 30000002 and 30000003. A check for the exact upper-case name
  // would miss the folder on a file system that tells cases apart.
  EXPECT_EQ(bbs.Messages()[0].header.subject, bbs.MallFile("1-374-14-30000002.ILL"));
  EXPECT_EQ(EntryNames(bbs.MallFile("1-374-14-30000002.ILL")).size(), 4u);
  EXPECT_EQ(bbs.Messages()[1].header.subject, bbs.MallFile("1-374-14-30000003.ILL"));
}

TEST_F(DistributeTest, RequestsMadeDuringARunWaitForTheNextRun) {
  bbs.AddStore("SHOP1", kHere);
  bbs.RequestUpdate("SHOP1");
  // A run that stopped before its end left its requests in the work file.
  WriteFile(bbs.MallFile("UPDATE.WRK"), "OLDSHOP\r\n");
  // The log functions are called one by one instead of through Run(), so that a request can be
  // added between the takeover and the end of the run.
  Result<MallSite> site = LoadSite(bbs.mall, settings);
  ASSERT_TRUE(site);
  Result<std::vector<std::string>> codes = TakeOverUpdateLog(*site);
  ASSERT_TRUE(codes);
  // Requests left in the work file come before those just taken from the log.
  EXPECT_EQ(*codes, (std::vector<std::string>{"OLDSHOP", "SHOP1"}));
  // A store owner asks while the run works.
  ASSERT_TRUE(malldata::AppendUpdateLog(DosPath(bbs.MallFile("update.log")), "SHOP2"));
  // Finishing must leave "update.log" alone: SHOP2 was added after the takeover and has not been
  // distributed, so clearing the log here would lose it.
  ASSERT_TRUE(FinishUpdateLog(*site));
  EXPECT_EQ(*malldata::ReadUpdateLog(DosPath(bbs.MallFile("update.log"))),
            (std::vector<std::string>{"SHOP2"}));
}

TEST_F(DistributeTest, NothingToPackWritesNoMessage) {
  // NOSUCH has the form of a store code but no files behind it, while the next request holds a
  // path and is no code at all. Neither gives an archive, so there is nothing for a message to
  // attach.
  bbs.RequestUpdate("NOSUCH");
  bbs.RequestUpdate("..\\ESCAPE");
  RunOutcome outcome = Run();
  EXPECT_TRUE(bbs.Messages().empty());
  EXPECT_EQ(outcome.exitStatus, 1) << "a request that is no store code is reported";
  EXPECT_TRUE(screen.Contains("Missing NOSUCH.INF"));
}

// An update archive as a BBS of an older program sends the stores homed there.
void PlaceArchive(const TestBbs& bbs, const std::string& name, const malldata::NodeAddress& from,
                  const std::vector<std::string>& codes) {
  std::vector<ArchiveEntry> entries{{"SEENBY.DAT", "", malldata::SeenByText(from)}};
  for (const std::string& code : codes) {
    // The registry text names `from` as the store's home, the same address the seen-by file gives
    // as sender. The two must agree, because a store's files are taken only from its home.
    entries.push_back({code + ".INF", "",
                       *malldata::RegistryText({from.zone, from.net, from.node, from.point,
                                                "Lund, SE", code, "pw", "Ann"},
                                               malldata::kDefaultScrambleKey)});
    for (const char* extension : {".STR", ".DPT"}) {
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
  ASSERT_EQ(messages.size(), 2u)
      << "each to 1:374/17.2, not back to 1:374/16.0 nor to this BBS itself";
  for (const TestBbs::Message& message : messages) EXPECT_EQ(message.header.destNode, 17);
  EXPECT_NE(messages[0].text.find("\x01PID: Postrel v1.00 ferrin100\r\n"), std::string::npos);
  Result<std::vector<ReadEntry>> forward = ReadArchive(messages[0].header.subject);
  ASSERT_TRUE(forward);
  ASSERT_EQ(forward->size(), 4u);
  Result<UpdateSeenBy> seenBy = ParseUpdateSeenBy((*forward)[0].bytes);
  ASSERT_TRUE(seenBy);
  EXPECT_EQ(malldata::AddressText(seenBy->sender), "1:374/14.0") << "names this BBS";
  // The list starts with the BBS the archive came from, then has this one, then the BBS it is now
  // sent to. The receiver can tell from it that none of the three needs another copy.
  EXPECT_EQ(seenBy->seenBy,
            (std::vector<std::string>{"1:374/16.0", "1:374/14.0", "1:374/17.2"}))
      << "the first sender first";
  EXPECT_EQ((*forward)[3].name, "FARSHOP.DPT");
  // The seen-by file is read for its addresses but never installed in the mall; both spellings are
  // checked because a file system may tell cases apart.
  EXPECT_FALSE(Exists(bbs.MallFile("SEENBY.DAT")));
  EXPECT_FALSE(Exists(bbs.MallFile("seenby.dat")));
}

// Archives under duplicate names the mailer gave them are updates too, taken oldest first: the
// mailer keeps the time the sender made each.
TEST_F(DistributeTest, EveryReceivedArchiveIsTakenOldestFirstUnderAnyNameTheMailerGave) {
  const std::string farshopRegistry = *malldata::RegistryText(
      {kNorth.zone, kNorth.net, kNorth.node, kNorth.point, "Lund, SE", "FARSHOP", "pw", "Ann"},
      malldata::kDefaultScrambleKey);
  // The lambda must return nothing, as ASSERT_TRUE leaves it with a plain return. The file's time
  // is set after writing, since writing would set it to now.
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
  // Each archive overwrites the same store file, so the text left is that of the last one taken.
  // By age that is the one of 10 seconds ago; by name "05050505.ILL.1" would come last and leave
  // "between".
  EXPECT_EQ(ReadFile(bbs.MallFile("FARSHOP.STR")), "newest");
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty()) << ::testing::PrintToString(FilesBelow(bbs.inbound));
  EXPECT_TRUE(screen.Contains("No Errors Detected"));
}

TEST_F(DistributeTest, WhatAStoppedRunLeftInTheWorkFolderIsRemoved) {
  std::filesystem::create_directory(bbs.MallFile("UNPACK"));
  WriteFile(bbs.MallFile("UNPACK/1"), std::string(4096, 'p'));
  // This test places no request and no archive, so the clean-up has to happen even in a run with
  // nothing to unpack.
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_FALSE(Exists(bbs.MallFile("UNPACK")));
}

// Both size settings, the archive limit and the order file limit, in the one form.
TEST(SizeSettingsTest, AWholeNumberOfBytesOrOfKilobytesMegabytesOrGigabytes) {
  // One row per setting: the member that holds its text, the function that reads it and the
  // default it falls back to. Both settings go through the same values, so their rules cannot
  // drift apart unnoticed.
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
    // Units are powers of 1024 in either case: 64K is 65,536 bytes and 512M is 536,870,912. 1024G,
    // which is 2 to the 40th, is still accepted.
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
    // Refused in turn: zero, a sign, an unknown unit, a unit without a number, a fraction, one
    // gigabyte past 1024G, a leading space, and a plain byte count above 2 to the 40th. Each
    // failure must name the setting, so the sysop knows which one to correct.
    for (const char* value : {"0", "-5", "12X", "M", "1.5M", "1025G", " 5", "99999999999999"}) {
      settings.*setting.field = value;
      Result<uint64_t> read = setting.read(settings);
      ASSERT_FALSE(read) << value;
      EXPECT_NE(read.failure().detail.find(setting.name), std::string::npos);
    }
    // Kept in a variable of its own because the array below only points into it. The array ends
    // with a null pointer, as a process environment does.
    const std::string variable = std::string(setting.name) + "=8M";
    const char* environment[] = {variable.c_str(), nullptr};
    EXPECT_EQ(*setting.read(platform::SettingsFromEnvironment(environment)), 8ull << 20);
  }
}

TEST_F(DistributeTest, AnArchiveOverTheConfiguredLimitIsQuarantined) {
  PlaceArchive(bbs, "01010101.ILL", kNorth, {"FARSHOP"});
  // A bare number means bytes. The .STR and .DPT texts take 18 bytes each, 36 together, and the
  // seen-by and registry files bring the sum past 40.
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
// The registry file of BIGSHOP, homed on kNorth.
std::string BigshopRegistry() {
  // PlaceStoreOfSize packs this text and the limit test counts its length, so both must take it
  // from here for the byte sums to come out.
  return *malldata::RegistryText(
      {kNorth.zone, kNorth.net, kNorth.node, kNorth.point, "Lund, SE", "BIGSHOP", "pw", "Ann"},
      malldata::kDefaultScrambleKey);
}

// The unpacked size is the seen-by text, the registry text and `productBytes` added up. There is
// no .STR entry, and the store is still taken in.
void PlaceStoreOfSize(const TestBbs& bbs, const std::string& name, size_t productBytes) {
  ASSERT_TRUE(WriteArchive(bbs.inbound + "/" + name,
                           {{"SEENBY.DAT", "", malldata::SeenByText(kNorth)},
                            {"BIGSHOP.INF", "", BigshopRegistry()},
                            {"BIGSHOP.DPT", "", std::string(productBytes, 'p')}}));
}

// STOREVIA_ARCHIVE_LIMIT is the whole archive's, and one entry may take all of it; the sysop is
// told which entry was too large or passed the limit.
TEST_F(DistributeTest, OneEntryMayTakeTheWholeLimitAndTheOneThatPassesItIsNamed) {
  settings.archiveLimit = "4K";
  // What the two other entries use of the 4,096 bytes. A product file of 4096 - `others` makes the
  // sum exactly 4,096, which is accepted; one byte more makes 4,097 and is refused for the total,
  // while 4,097 in the one entry is refused for the entry itself.
  const size_t others = malldata::SeenByText(kNorth).size() + BigshopRegistry().size();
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
    // The cases share one mall. Without this the product file installed by the first case would
    // still be there when the later ones check that none was written.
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
  // The seen-by file counts as an entry: with kMaxArchiveEntries registry files after it the
  // archive holds 10,001, one too many.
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
  // The whole mall is compared, so a single installed entry would show. Only the lock file and the
  // quarantined archive may be new, and the list is sorted again because they were added at its
  // end.
  std::vector<std::string> expected = before;
  for (const char* added : {"POSTREL.LCK", "QUARANTN/01010101.ILL"}) expected.push_back(added);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(bbs.mall), expected);
}

// This BBS never sends an archive another would refuse for its entries: more stores than one
// archive holds go in several, each store's files together.
TEST_F(DistributeTest, MoreStoresThanOneArchiveHoldsGoInSeveral) {
  // An archive has room for (10,000 - 1) / 3 = 3,333 whole stores beside its seen-by file, so this
  // is the smallest count that needs a second one.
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
  ASSERT_EQ(messages.size(), 4u) << "two archives for each of the two other groups";
  std::map<std::string, int> stores;
  // Messages go archive by archive, each to both groups, so 0 and 2 are the two different archives
  // as sent to the first group.
  for (const TestBbs::Message& message : {messages[0], messages[2]}) {
    const std::vector<std::string> names = EntryNames(message.header.subject);
    ASSERT_FALSE(names.empty());
    EXPECT_LE(names.size(), kMaxArchiveEntries);
    EXPECT_EQ(names[0], "SEENBY.DAT");
    // Skips the seen-by file and cuts the four characters of the extension, so the three files of
    // a store count under its code. A total other than 3 means a file was left out or sent twice.
    for (size_t i = 1; i < names.size(); ++i) ++stores[names[i].substr(0, names[i].size() - 4)];
  }
  EXPECT_EQ(stores.size(), static_cast<size_t>(kStores));
  for (const auto& [code, files] : stores) EXPECT_EQ(files, 3) << code;
}

// One archive that must be refused. `what` is both the name of the test and what a failure prints.
struct HostileCase {
  const char* what;
  std::vector<ArchiveEntry> entries;
  // When false, `entries` is not used and the test writes a file that is no archive under an
  // archive's name.
  bool zip = true;
  bool hugeEntry = false;  // adds a product file larger than STOREVIA_ARCHIVE_LIMIT
};

// GoogleTest finds this by the type's namespace, so it has to stay beside HostileCase; without it
// a failure would print the parameter as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileArchiveTest : public DistributeTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchiveTest, WritesNothingAndIsKeptInQuarantine) {
  const HostileCase& c = GetParam();
  // The store several cases try to overwrite. Its record is compared after the run, because a list
  // of file names would not show changed contents.
  bbs.AddStore("SHOP1", kHere);
  std::string archive = bbs.inbound + "/66666666.ILL";
  if (c.zip) {
    std::vector<ArchiveEntry> entries = c.entries;
    if (c.hugeEntry) {
      settings.archiveLimit = "1M";
      // 1M is 1,048,576 bytes and this entry is one byte longer, so it passes the limit by itself.
      entries.push_back({"SHOP1.DPT", "", std::string((1 << 20) + 1, '\0')});
    }
    ASSERT_TRUE(WriteArchive(archive, entries));
  } else {
    WriteFile(archive, "MZ this is no zip");
  }
  // Listed after the archive is placed and before the run, so that every difference is the run's
  // doing.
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
  // The archive moves from the inbound folder to quarantine, which leaves the count as it was; the
  // lock file adds one. Anything written elsewhere below the test folder would raise it further.
  EXPECT_EQ(FilesBelow(folder.path()).size(), rootBefore.size() + 1) << "only the lock is new";
}

// Names 1:374/16.0, a BBS of the node list, so the cases that use it are refused for their other
// entry and not for their sender.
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
      // GoogleTest takes only letters, digits and underscores in these names, and each must be
      // unique, so a new case needs a `what` that keeps to that.
      return std::string(named.param.what);
    });

}  // namespace
}  // namespace postrel
