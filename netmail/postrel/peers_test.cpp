// What a peer's update archive may not change here: a store homed on this BBS, the home address
// of a store known here, a node's cart file; and received files that are symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "netmail/postrel/archive.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "netmail/postrel/versions.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::ArchiveEntry;
using platform::WriteArchive;

const platform::DateTime kMarch5{1994, 3, 5, 21, 7, 33, 0};
// The BBS under test is 1:374/14.0 in the messages below; kNorth is 1:374/16.0 and kSouth
// 1:374/18.0, and these two make up its node list in the fixture.
const malldata::NodeAddress kHere = Address("1", "374", "14", "0");
const malldata::NodeAddress kNorth = Address("1", "374", "16", "0");
const malldata::NodeAddress kSouth = Address("1", "374", "18", "0");

// The text of a registry file that gives `home` as the home of store `code`. Another owner changes
// the file without moving the home, as the cases with "Bo Owner" do. The result is dereferenced
// unchecked, so the fields must be ones RegistryText accepts.
std::string RegistryOf(const std::string& code, const malldata::NodeAddress& home,
                       const std::string& owner = "Ann Owner") {
  return *malldata::RegistryText(
      {home.zone, home.net, home.node, home.point, "Lund, SE", code, "secret", owner},
      malldata::kDefaultScrambleKey);
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  // The keys are paths relative to the folder, subfolders included, so a quarantined archive shows
  // up as "QUARANTN/01010101.ILL" and two snapshots of one folder can be compared as maps.
  for (const std::string& name : FilesBelow(folder)) files[name] = ReadFile(folder + "/" + name);
  return files;
}

// A mall of its own for each test, with two neighbours. Run() makes one whole run of the program
// over it; a test may call it again, and the second run then finds the files and messages the
// first one left.
class PeerTest : public ::testing::Test {
 protected:
  PeerTest() : bbs(folder.path(), kHere, {kNorth, kSouth}), clock(kMarch5) {}
  RunOutcome Run() { return RunPostrel(bbs.mall, clock, screen, settings); }

  // An update archive from `from` in the inbound folder; `seenByLines` follow the four lines of
  // its seen-by file.
  void Place(const std::string& name, const malldata::NodeAddress& from,
             std::vector<ArchiveEntry> entries, const std::string& seenByLines = "") {
    // The seen-by file goes in front of the store files. `entries` is a copy, so a caller can
    // place the same list twice without a second seen-by file getting into it.
    entries.insert(entries.begin(), {"SEENBY.DAT", "", malldata::SeenByText(from) + seenByLines});
    // A failed ASSERT leaves only this function, not the test that called it; the failure is still
    // recorded.
    ASSERT_TRUE(WriteArchive(bbs.inbound + "/" + name, entries));
  }

  // Members are built in the order they are declared, and `bbs` is made from folder.path(), so
  // `folder` has to stay ahead of it.
  TempFolder folder;
  TestBbs bbs;
  platform::TestClock clock;
  RecordingScreen screen;
  platform::Settings settings;
};

// One archive from a neighbour, the store this mall knows beforehand, and what must come of it.
// Without a refusal the entries must end up in the mall byte for byte; with one, the mall must
// stay as it was.
struct PeerCase {
  const char* what;
  const char* localCode;  // a store of this mall, or nullptr
  // Read only when localCode is set; the cases without a local store fill in kHere merely to reach
  // the fields after it.
  malldata::NodeAddress localHome;
  malldata::NodeAddress from;
  std::vector<ArchiveEntry> entries;
  const char* refusal;  // nullptr: the archive is taken in
  std::string seenByLines = "";  // after the sender's four lines
  bool forwarded = true;          // a BBS of the node list has not seen it
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter; without
// it a failure would print the raw bytes of the struct.
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.what; }

class PeerCaseTest : public PeerTest, public ::testing::WithParamInterface<PeerCase> {};

// Runs one case of the table on a fresh mall. Taken and refused archives share the setup and part
// after the run: a taken one returns early, and the rest of the body holds the checks of a
// refusal.
TEST_P(PeerCaseTest, ARefusedArchiveChangesNothingAndIsKeptInQuarantine) {
  const PeerCase& c = GetParam();
  if (c.localCode != nullptr) bbs.AddStore(c.localCode, c.localHome);
  Place("01010101.ILL", c.from, c.entries, c.seenByLines);
  // Taken once the store and the archive are in place and before the run, so any difference found
  // later is the run's own doing.
  const std::map<std::string, std::string> before = Snapshot(bbs.mall);

  RunOutcome outcome = Run();
  if (c.refusal == nullptr) {
    ASSERT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
    for (const ArchiveEntry& entry : c.entries) {
      EXPECT_EQ(ReadFile(bbs.MallFile(entry.name)), entry.bytes) << entry.name;
    }
    // A taken update goes on to the BBSes that have not seen it. In the case passed on by a
    // neighbour the seen-by lines name 16, 18 and 14, which is everybody here, so no message may
    // be written.
    EXPECT_EQ(bbs.Messages().empty(), !c.forwarded);
    EXPECT_FALSE(Exists(bbs.MallFile("UNPACK")));
    return;
  }
  // A refusal does not stop the run: it is collected as a problem, and RunPostrel adds the
  // problems to the errors and sets the failed status at the end. The refusal is therefore looked
  // for in the last error.
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find(c.refusal), std::string::npos) << outcome.errors.back();
  EXPECT_TRUE(screen.Contains(c.refusal));
  std::map<std::string, std::string> after = Snapshot(bbs.mall);
  // A refused archive is kept for the sysop. It and the lock file are the only differences
  // allowed, so both are taken out before the two snapshots are compared.
  EXPECT_TRUE(after.count("QUARANTN/01010101.ILL"));
  after.erase("QUARANTN/01010101.ILL");
  after.erase("POSTREL.LCK");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(bbs.Messages().empty()) << "nothing is forwarded";
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerCaseTest,
    ::testing::Values(
        PeerCase{"store_homed_here",
                 "SHOP1",
                 kHere,
                 kNorth,
                 {{"SHOP1.INF", "", RegistryOf("SHOP1", kNorth)}, {"SHOP1.STR", "", "taken"}},
                 "store SHOP1 is homed on this BBS"},
        PeerCase{"store_homed_here_without_its_registry_file",
                 "SHOP1",
                 kHere,
                 kSouth,
                 {{"shop1.dpt", "", "products replaced"}},
                 "store SHOP1 is homed on this BBS"},
        PeerCase{"home_moved_by_a_neighbour",
                 "FAR",
                 kNorth,
                 kSouth,
                 {{"FAR.INF", "", RegistryOf("FAR", kSouth)}, {"FAR.STR", "", "moved"}},
                 "it would move the home of store FAR from 1:374/16.0 to 1:374/18.0"},
        PeerCase{"home_moved_by_the_home_itself",
                 "FAR",
                 kNorth,
                 kNorth,
                 {{"FAR.INF", "", RegistryOf("FAR", Address("2", "1", "1", "0"))}},
                 "it would move the home of store FAR from 1:374/16.0 to 2:1/1.0"},
        PeerCase{"registry_file_that_is_none",
                 "FAR",
                 kNorth,
                 kNorth,
                 {{"FAR.INF", "", "1\r\n374\r\n"}},
                 "its FAR.INF is no registry file"},
        PeerCase{"update_from_the_home_itself",
                 "FAR",
                 kNorth,
                 kNorth,
                 {{"FAR.STR", "", "new"}},
                 nullptr},
        PeerCase{"digits_only_store_code",
                 nullptr,
                 kHere,
                 kNorth,
                 {{"5.INF", "", RegistryOf("5", kNorth)}, {"5.STR", "", "s"}, {"5.DPT", "", "p"}},
                 "the store code 5 of the entry \"5.INF\" is digits alone"},
        PeerCase{"update_first_sent_by_the_home_passed_on_by_a_neighbour",
                 "FAR",
                 kNorth,
                 kSouth,
                 {{"FAR.INF", "", RegistryOf("FAR", kNorth, "Bo Owner")}, {"FAR.STR", "", "new"}},
                 nullptr,
                 "SEEN-BY 1:374/16.0\r\nSEEN-BY 1:374/18.0\r\nSEEN-BY 1:374/14.0\r\n",
                 false},
        PeerCase{"update_from_a_neighbour_that_its_home_never_sent",
                 "FAR",
                 kNorth,
                 kSouth,
                 {{"FAR.INF", "", RegistryOf("FAR", kNorth, "Bo Owner")}, {"FAR.STR", "", "new"}},
                 "store FAR is homed at 1:374/16.0, and this update neither comes from there nor "
                 "was first sent from there (it comes from 1:374/18.0, first sent by 1:374/18.0)"},
        PeerCase{"new_store",
                 nullptr,
                 kHere,
                 kSouth,
                 {{"NEW.INF", "", RegistryOf("NEW", kSouth)}, {"NEW.STR", "", "s"}},
                 nullptr},
        PeerCase{"new_store_naming_this_bbs_its_home",
                 nullptr,
                 kHere,
                 kSouth,
                 {{"NEW.INF", "", RegistryOf("NEW", kHere)}, {"NEW.STR", "", "s"}},
                 "its NEW.INF names this BBS as the home of store NEW, which this mall does not "
                 "have"},
        PeerCase{"new_store_from_a_bbs_that_is_not_its_home",
                 nullptr,
                 kHere,
                 kSouth,
                 {{"NEW.INF", "", RegistryOf("NEW", kNorth)}, {"NEW.STR", "", "s"}},
                 "store NEW is homed at 1:374/16.0, and this update neither comes from there"},
        PeerCase{"new_store_without_its_registry_file",
                 nullptr,
                 kHere,
                 kSouth,
                 {{"NEW.STR", "", "s"}, {"NEW.DPT", "", "p"}},
                 "it carries store NEW, which this mall does not have, without its NEW.INF"}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.what); });

TEST_F(PeerTest, AStoreWhoseRegistryFileHereCannotBeReadIsNotReplaced) {
  bbs.AddStore("FAR", kNorth);
  // Two lines are too few for a registry file, so the home of FAR is not known here and the sender
  // cannot be compared with it. The archive is refused although it comes from the address the
  // store was added with.
  WriteFile(bbs.MallFile("FAR.INF"), "1\r\n374\r\n");
  Place("01010101.ILL", kNorth, {{"FAR.INF", "", RegistryOf("FAR", kNorth)}});
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find("the registry file of store FAR here cannot be read"),
            std::string::npos)
      << outcome.errors.back();
  // The damaged file is left for the sysop to see, not repaired from the archive.
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR.INF")), "1\r\n374\r\n");
}

// Before, the refused registry file was unpacked first and the same run sent the store's orders,
// card lines and all, to the address the peer named.
TEST_F(PeerTest, TheSameRunSendsTheOrdersOfARefusedStoreToItsOwnHome) {
  bbs.AddStore("FAR", kNorth);
  WriteFile(bbs.MallFile("FAR.ORD"), "\x01\r\nCard: 4111111111111111\r\n");
  // 1:374/18.0 names itself the home of FAR. Received updates are handled before outgoing orders
  // in a run, so had this registry file been taken in, the orders below would go to 18.
  Place("01010101.ILL", kSouth, {{"FAR.INF", "", RegistryOf("FAR", kSouth)}});
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  std::vector<TestBbs::Message> messages = bbs.Messages();
  // One message only: the orders. The refused update is not passed on to anybody.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.destNode, 16);
  EXPECT_NE(messages[0].header.subject.find("/FAR."), std::string::npos);
  // The subject of the message holds the path of the attached file, so the orders can be read back
  // through it.
  EXPECT_EQ(ReadFile(messages[0].header.subject), "\x01\r\nCard: 4111111111111111\r\n");
}

// "5.ORD" is the cart of the caller on node 5, even where a registry file "5.INF" lies about.
TEST_F(PeerTest, ANodesCartFileIsNeitherSentNorAppendedToAsAStoreOrderFile) {
  // With this registry file 5 looks like a store homed at 1:374/16.0, so only the rule about codes
  // of digits alone keeps the cart from being sent there as orders.
  WriteFile(bbs.MallFile("5.INF"), RegistryOf("5", kNorth));
  const std::string cart = "SHOP1 1 19.95\r\n";
  WriteFile(bbs.MallFile("5.ORD"), cart);
  // The content is a proper order block, so it is the name that has to keep it from being appended
  // to the cart.
  WriteFile(bbs.inbound + "/5.ORD", "\x01\r\nCard: 4111111111111111\r\n");
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1) << "the received file is reported";
  EXPECT_TRUE(bbs.Messages().empty());
  EXPECT_EQ(ReadFile(bbs.MallFile("5.ORD")), cart);
  EXPECT_TRUE(Exists(bbs.inbound + "/5.ORD")) << "left where it arrived";
}

// The entries of an archive this BBS sent, the seen-by file left out.
std::vector<ArchiveEntry> StoreEntriesOf(const std::string& archive) {
  std::vector<ArchiveEntry> entries;
  Result<std::vector<ReadEntry>> read = ReadArchive(archive);
  EXPECT_TRUE(read) << archive;
  // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns a
  // value. An archive that cannot be read gives an empty list, which the caller's check of the
  // size then catches.
  if (!read) return entries;
  for (const ReadEntry& entry : *read) {
    if (entry.name != "SEENBY.DAT") entries.push_back({entry.name, "", entry.bytes});
  }
  return entries;
}

// In a full mesh, or from a neighbour of an older program, a store's own update may come back to
// its home: passed over with a line on the screen, even once the door has sold from its stock.
// Other files for it stay a refusal, whatever version they claim.
TEST_F(PeerTest, AStoreHomedHereComingBackIsPassedOverAndOtherFilesForItRefused) {
  bbs.AddStore("SHOP1", kHere);
  // The first run sends the store's update to both neighbours, which gives two messages and the
  // version file read below. What was really sent then serves as the archive that comes back.
  bbs.RequestUpdate("SHOP1");
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_EQ(bbs.Messages().size(), 2u);
  const std::vector<ArchiveEntry> sent = StoreEntriesOf(bbs.Messages()[0].header.subject);
  ASSERT_EQ(sent.size(), 3u);
  const std::string version =
      std::to_string(*ParseStoreVersions(ReadFile(bbs.MallFile("SHOP1.VER")))->Latest());
  // As after a sale: the products file here no longer has the bytes that were sent, so the
  // returning archive cannot be known by comparing it with the files in the mall. The snapshot is
  // taken after this change, which the run must leave alone.
  WriteFile(bbs.MallFile("SHOP1.DPT"), "products after a caller's order");
  const std::map<std::string, std::string> before = Snapshot(bbs.mall);

  // Passed on by 1:374/16.0 as this BBS's kind does, and by 1:374/18.0 as an older program does.
  Place("01010101.ILL", kNorth, sent,
        "SEEN-BY 1:374/14.0\r\nSEEN-BY 1:374/16.0\r\nVERSION SHOP1 " + version + "\r\n");
  Place("02020202.ILL", kSouth, sent);
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_TRUE(screen.Contains("Store SHOP1 is homed here; its own update came back from 1:374/16.0"));
  EXPECT_TRUE(screen.Contains("Store SHOP1 is homed here; its own update came back from 1:374/18.0"));
  std::map<std::string, std::string> after = Snapshot(bbs.mall);
  // POSTREL.MID is left out on both sides, so a change to it does not count. Quarantined files lie
  // below the mall and would show up in the comparison.
  after.erase("POSTREL.MID");
  std::map<std::string, std::string> expected = before;
  expected.erase("POSTREL.MID");
  EXPECT_EQ(after, expected) << "nothing changed, nothing quarantined";
  EXPECT_EQ(bbs.Messages().size(), 2u) << "nothing sent on";
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());

  // The version is the right one and a single entry differs, so a claimed version alone must not
  // be enough to pass for the store's own update.
  std::vector<ArchiveEntry> forged = sent;
  forged[1].bytes = "a store record of someone else's";
  Place("03030303.ILL", kNorth, forged, "SEEN-BY 1:374/14.0\r\nVERSION SHOP1 " + version + "\r\n");
  outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_NE(outcome.errors.back().find("store SHOP1 is homed on this BBS"), std::string::npos);
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/03030303.ILL")));
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP1.STR")), "store record of SHOP1");
}

// The versions its home gave decide, never the order of arrival or the files' times: an older
// version that arrives last changes nothing, nor does the same version again once the door has
// sold from the stock here.
TEST_F(PeerTest, AStoreIsNeverReplacedByAnOlderVersionOfItself) {
  bbs.AddStore("FAR", kNorth);
  // Places a full update of FAR whose texts carry `text`, so a file in the mall tells which update
  // it came from. The seen-by lines begin with the home, 1:374/16.0, which lets kSouth pass the
  // update on as well.
  auto update = [&](const std::string& name, const malldata::NodeAddress& from,
                    const std::string& text, const std::string& version) {
    Place(name, from,
          {{"FAR.INF", "", RegistryOf("FAR", kNorth)},
           {"FAR.STR", "", "store " + text},
           {"FAR.DPT", "", "products " + text}},
          "SEEN-BY 1:374/16.0\r\nSEEN-BY 1:374/14.0\r\nVERSION FAR " + version + "\r\n");
  };
  update("1-374-16-00000002.ILL", kNorth, "v2", "200");
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR.STR")), "store v2");
  EXPECT_EQ(ParseStoreVersions(ReadFile(bbs.MallFile("FAR.VER")))->Latest(), 200u);
  ASSERT_EQ(bbs.Messages().size(), 1u) << "passed on to 1:374/18.0";
  // A sale after version 200 came in; from here on the products file shows whether the same
  // version was unpacked again.
  WriteFile(bbs.MallFile("FAR.DPT"), "products v2 after a caller's order");

  // v1 comes late, its file newer than everything; v2 once more, passed on by a neighbour.
  update("1-374-16-00000001.ILL", kNorth, "v1", "100");
  update("1-374-18-00000009.ILL", kSouth, "v2", "200");
  RunOutcome outcome = Run();
  // Passing over an older or equal version is no problem of the run: 100 is below 200 and 200
  // equals it, and both archives are simply cleared from the inbound folder.
  EXPECT_EQ(outcome.exitStatus, 0) << ::testing::PrintToString(outcome.errors);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR.STR")), "store v2");
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR.DPT")), "products v2 after a caller's order");
  EXPECT_TRUE(screen.Contains("Version 100 of store FAR is older than version 200 here"));
  EXPECT_TRUE(screen.Contains("Version 200 of store FAR is here already"));
  EXPECT_EQ(bbs.Messages().size(), 1u) << "neither goes on";
  EXPECT_TRUE(FilesBelow(bbs.inbound).empty());

  // 300 is above 200, so the update is taken in and replaces the products file too, the sale made
  // here included: the home's newer version wins.
  update("1-374-16-00000003.ILL", kNorth, "v3", "300");
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(ReadFile(bbs.MallFile("FAR.DPT")), "products v3");
  EXPECT_EQ(ParseStoreVersions(ReadFile(bbs.MallFile("FAR.VER")))->Latest(), 300u);
}

// Adds an entry the archive marks as a symbolic link, as Info-ZIP's zip -y stores one.
void AddLinkEntry(const std::string& archivePath, const std::string& name,
                  const std::string& pointsAt) {
  int error = 0;
  // With no flags zip_open opens only an archive that exists, so the archive has to be placed
  // before a link is added to it.
  zip_t* archive = zip_open(archivePath.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  // libzip keeps a pointer to these bytes and reads them when the archive is closed, so `pointsAt`
  // must live until zip_close returns. The content of a link entry is the path it points at.
  zip_source_t* source = zip_source_buffer(archive, pointsAt.data(), pointsAt.size(), 0);
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
  ASSERT_GE(index, 0);
  // For an entry marked as made on Unix, the upper 16 bits of the attributes are the file mode:
  // S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000.
  ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16),
            0);
  ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(PeerTest, ReceivedSymbolicLinksAreRefusedNeverFollowed) {
  bbs.AddStore("SHOP1", kHere);
  // An archive and a file with a card number outside the inbound folder, linked into it.
  const std::string outsideArchive = folder.path() + "/outside.ILL";
  // NEW.STR comes without its NEW.INF, which is a reason for refusal in itself; that is why the
  // errors are searched for the words "symbolic link" below.
  ASSERT_TRUE(WriteArchive(outsideArchive, {{"SEENBY.DAT", "", malldata::SeenByText(kNorth)},
                                            {"NEW.STR", "", "through a link"}}));
  const std::string secret = folder.path() + "/secret.txt";
  WriteFile(secret, "Card: 4111111111111111\r\n");
  ASSERT_EQ(::symlink(outsideArchive.c_str(), (bbs.inbound + "/01010101.ILL").c_str()), 0);
  ASSERT_EQ(::symlink(secret.c_str(), (bbs.inbound + "/SHOP1.ORD").c_str()), 0);
  // An entry stored as a link.
  Place("02020202.ILL", kNorth, {});
  AddLinkEntry(bbs.inbound + "/02020202.ILL", "LINK.STR", secret);
  const std::string outsideBytes = ReadFile(outsideArchive);

  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.exitStatus, 1);
  // Counts the errors that name a symbolic link. There must be three: the linked archive, the
  // linked order file and the archive with an entry stored as a link.
  int said = 0;
  for (const std::string& error : outcome.errors) {
    said += error.find("symbolic link") != std::string::npos;
  }
  EXPECT_EQ(said, 3) << ::testing::PrintToString(outcome.errors);
  EXPECT_FALSE(Exists(bbs.MallFile("NEW.STR")));
  EXPECT_FALSE(Exists(bbs.MallFile("LINK.STR")));
  EXPECT_FALSE(Exists(bbs.MallFile("SHOP1.ORD")));
  // The targets keep their bytes: nothing was appended to them, moved or deleted through the
  // links.
  EXPECT_EQ(ReadFile(secret), "Card: 4111111111111111\r\n");
  EXPECT_EQ(ReadFile(outsideArchive), outsideBytes);
  // is_symlink looks at the link itself, so this fails if the target was copied into quarantine in
  // its place.
  for (const char* kept : {"01010101.ILL", "SHOP1.ORD"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(bbs.MallFile(std::string("QUARANTN/") + kept)))
        << kept << " is kept as the link it was";
  }
  // This archive is an ordinary file with a link inside it, so it is kept whole like any refused
  // archive.
  EXPECT_TRUE(Exists(bbs.MallFile("QUARANTN/02020202.ILL")));
  EXPECT_TRUE(bbs.Messages().empty());
}

// A quarantined file from an inbound folder on another file system is copied, never read into
// memory whole, and a link stays the link it was.
TEST(MoveIntoFolderTest, AcrossFileSystemsAFileKeepsItsBytesAndModeAndALinkStaysALink) {
  TempFolder here;
  // A folder on the second file system, removed when the test ends, also after a skip or a failed
  // ASSERT. mkdtemp writes the real name over the X's in `path`, so `path` must be declared before
  // `made`. The error_code keeps remove_all from throwing in the destructor.
  struct Elsewhere {
    std::string path = "/dev/shm/postrel-test.XXXXXX";
    bool made = ::mkdtemp(path.data()) != nullptr;
    ~Elsewhere() {
      std::error_code ignored;
      if (made) std::filesystem::remove_all(path, ignored);
    }
  } elsewhere;
  struct stat a, b;
  // rename works only within one file system, so the copying is reached only when the two device
  // numbers differ. Where they are equal or the folder cannot be made, the test is skipped, not
  // failed.
  if (!elsewhere.made || ::stat(here.path().c_str(), &a) != 0 ||
      ::stat(elsewhere.path.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string archive = elsewhere.path + "/01010101.ILL";
  WriteFile(archive, std::string(100000, 'z'));
  ::chmod(archive.c_str(), 0600);
  const std::string link = elsewhere.path + "/SHOP1.ORD";
  ASSERT_EQ(::symlink("/etc/passwd", link.c_str()), 0);

  // The folder Q does not exist yet, so the first move has to make it and the second finds it
  // there. The result is the path the file ended up at.
  Result<std::string> moved = MoveIntoFolder(DosPath(archive), DosPath(here.path() + "/Q"));
  ASSERT_TRUE(moved) << moved.failure().detail;
  EXPECT_EQ(ReadFile(*moved), std::string(100000, 'z'));
  // Exactly 0600, as set on the source: a copy made with default permissions could let other users
  // read a received file.
  EXPECT_EQ(std::filesystem::status(*moved).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Result<std::string> movedLink = MoveIntoFolder(DosPath(link), DosPath(here.path() + "/Q"));
  ASSERT_TRUE(movedLink) << movedLink.failure().detail;
  // Compares the path stored in the link, without opening what it points at.
  EXPECT_EQ(std::filesystem::read_symlink(*movedLink), "/etc/passwd");
  EXPECT_FALSE(Exists(archive));
  // Asks about the link itself, so a link left behind would be noticed whether or not its target
  // exists.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace postrel
