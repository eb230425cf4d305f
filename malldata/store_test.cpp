#include "malldata/store.h"

#include "malldata/malldata_testing.h"
#include "platform/text.h"

namespace malldata {
namespace {

using testing::Bytes;
using testing::Place;

// A store record laid out by hand from the field table: every text, flag and double at its own
// offset, the doubles at odd offsets.
std::string StoreFixture() {
  std::string r(1254, ' ');
  Place(r, 0, "Corner Books");
  Place(r, 80, "Ann Lee Bob Lee");
  Place(r, 160, "12 Main St");
  Place(r, 240, "Springfield, IL 62701");
  Place(r, 320, "217-555-0100");
  Place(r, 360, "mail order");
  Place(r, 440, "Used books");
  Place(r, 760, "Fifth line");
  Place(r, 840, "NYYnYyY");                              // 840..846 card flags
  Place(r, 847, Bytes({0, 0, 0, 0, 0, 0, 0x20, 0x40}));  // taxRate 8
  Place(r, 855, "IL");
  Place(r, 857, "YyNYN");                                // 857..861
  Place(r, 862, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));  // codExtra 1.5
  Place(r, 870, Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x40}));  // checkExtra 2
  Place(r, 878, Bytes({0, 0, 0, 0, 0, 0, 0xE8, 0x3F}));  // creditCardExtra .75
  Place(r, 886, "Y");
  Place(r, 887, Bytes({0, 0, 0, 0, 0, 0, 0x0C, 0x40}));  // usPostalBase 3.5
  Place(r, 895, Bytes({0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));  // usPostalPerOunce .25
  Place(r, 903, "n");
  Place(r, 904, Bytes({0, 0, 0, 0, 0, 0, 0x11, 0x40}));  // upsGroundBase 4.25
  Place(r, 912, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  Place(r, 920, "y");
  Place(r, 921, Bytes({0, 0, 0, 0, 0, 0, 0x29, 0x40}));  // upsOtherBase 12.5
  Place(r, 929, Bytes({0, 0, 0, 0, 0, 0, 0x16, 0x40}));  // upsOtherPerOunce 5.5
  Place(r, 937, "N");
  Place(r, 938, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  Place(r, 946, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  Place(r, 954, "Fiction");
  Place(r, 984, "History");
  Place(r, 1224, "Last Slot");
  return r;
}

TEST(StoreRecordTest, ParsesAndWritesTheHandBuiltRecord) {
  const std::string fixture = StoreFixture();
  Result<StoreRecord> parsed = ParseStore(fixture);
  ASSERT_TRUE(parsed.ok());
  const StoreRecord& s = *parsed;
  EXPECT_EQ(s.storeName, platform::FitText("Corner Books", 80));
  EXPECT_EQ(s.storeName.size(), 80u);
  EXPECT_EQ(platform::TrimRight(s.ownerNames), "Ann Lee Bob Lee");
  EXPECT_EQ(platform::TrimRight(s.cityStateZip), "Springfield, IL 62701");
  EXPECT_EQ(s.phone, platform::FitText("217-555-0100", 40));
  EXPECT_EQ(platform::TrimRight(s.description[0]), "Used books");
  EXPECT_EQ(platform::TrimRight(s.description[4]), "Fifth line");
  EXPECT_EQ(s.acceptsDinersAncillary, 'N');
  EXPECT_EQ(s.acceptsCarteBlanche, 'n');
  EXPECT_EQ(s.acceptsMasterCard, 'y');
  EXPECT_EQ(s.taxRate, 8.0);
  EXPECT_EQ(s.taxState, "IL");
  EXPECT_EQ(s.acceptsChecks, 'y');
  EXPECT_EQ(s.draftServices, 'N');
  EXPECT_EQ(s.codExtra, 1.5);
  EXPECT_EQ(s.checkExtra, 2.0);
  EXPECT_EQ(s.creditCardExtra, 0.75);
  EXPECT_EQ(s.usPostalBase, 3.5);
  EXPECT_EQ(s.usPostalPerOunce, 0.25);
  EXPECT_EQ(s.shipsUpsGround, 'n');
  EXPECT_EQ(s.upsGroundBase, 4.25);
  EXPECT_EQ(s.upsOtherBase, 12.5);
  EXPECT_EQ(s.upsOtherPerOunce, 5.5);
  EXPECT_EQ(platform::TrimRight(s.departments[0]), "Fiction");
  EXPECT_EQ(platform::TrimRight(s.departments[1]), "History");
  EXPECT_FALSE(DepartmentSlotUsed(s.departments[2]));
  EXPECT_EQ(platform::TrimRight(s.departments[9]), "Last Slot");

  EXPECT_EQ(SerializeStore(s), fixture);
}

TEST(StoreRecordTest, FlagsCountAsYesOnlyForYInEitherCase) {
  EXPECT_TRUE(FlagIsYes('Y'));
  EXPECT_TRUE(FlagIsYes('y'));
  for (char c : {' ', 'N', 'n', '\0', 'X', '1'}) EXPECT_FALSE(FlagIsYes(c)) << int(c);
}

TEST(StoreRecordTest, TextsAreCutOrPaddedToTheirWidth) {
  StoreRecord s;
  s.storeName = std::string(100, 'x');  // longer than its field
  s.taxState = "I";                     // shorter
  std::string bytes = SerializeStore(s);
  ASSERT_EQ(bytes.size(), 1254u);
  EXPECT_EQ(bytes.substr(0, 80), std::string(80, 'x'));
  EXPECT_EQ(bytes.substr(80, 80), std::string(80, ' '));
  EXPECT_EQ(bytes.substr(855, 2), "I ");
}

// Texts from another BBS's files as a terminal may be given them.
TEST(StoreRecordTest, TerminalSafeTextsKeepMarkupAndPcCharactersButNoControlByte) {
  struct Case {
    std::string stored;
    std::string shown;
  };
  const Case cases[] = {
      {"Plain ^Red^ |text|", "Plain ^Red^ |text|"},
      {"Clear\x1b[2J", "Clear.[2J"},
      {"Ask\x1b[6n", "Ask.[6n"},
      {"Bell\a\t\r\n", "Bell...."},
      {std::string("Nul\0pad\0", 8), "Nul pad "},
      {"Del\x7f", "Del."},
      {"Caf\x82 \xb0\xdb", "Caf\x82 \xb0\xdb"},  // code page 437 letters and blocks stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalSafe(c.stored), c.shown) << c.shown;
    EXPECT_EQ(HoldsControlBytes(c.stored), c.stored != c.shown) << c.shown;
    EXPECT_EQ(TerminalSafe(c.stored).size(), c.stored.size());
  }
}

TEST(StoreRecordTest, DepartmentsMatchIgnoringCaseAndTrailingBlanks) {
  EXPECT_TRUE(SameDepartment(platform::FitText("Fiction", 30), "FICTION"));
  EXPECT_TRUE(SameDepartment(std::string(30, ' '), ""));
  EXPECT_FALSE(SameDepartment(" Fiction", "Fiction"));
}

class StoreFileTest : public testing::MallDirTest {};

TEST_F(StoreFileTest, ReadsRecordOneInAnyCaseAndIgnoresTheRest) {
  WriteRaw("Shop1.str", StoreFixture() + "trailing bytes of an older, longer file");
  Result<StoreRecord> s = ReadStoreFile(In("SHOP1.STR"));
  ASSERT_TRUE(s.ok()) << s.failure().detail;
  EXPECT_EQ(platform::TrimRight(s->storeName), "Corner Books");

  s->storeName = platform::FitText("Renamed", 80);
  ASSERT_TRUE(WriteStoreFile(In("SHOP1.STR"), *s).ok());
  std::string onDisk = ReadRaw("Shop1.str");
  EXPECT_EQ(onDisk.substr(0, 7), "Renamed");
  EXPECT_EQ(onDisk.substr(1254), "trailing bytes of an older, longer file");
}

TEST_F(StoreFileTest, ShortEmptyOrMissingFilesAreFailures) {
  WriteRaw("SHORT.STR", StoreFixture().substr(0, 1253));
  WriteRaw("EMPTY.STR", "");
  EXPECT_EQ(ReadStoreFile(In("SHORT.STR")).failure().code, platform::failure::kInputPastEnd);
  EXPECT_EQ(ReadStoreFile(In("EMPTY.STR")).failure().code, platform::failure::kInputPastEnd);
  EXPECT_EQ(ReadStoreFile(In("NONE.STR")).failure().code, platform::failure::kFileNotFound);
  EXPECT_FALSE(ParseStore("").ok());
}

}  // namespace
}  // namespace malldata
