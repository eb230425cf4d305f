#include "offline/ownerkit/storeinfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "malldata/store.h"
#include "offline/ownerkit/ownerkit_testing.h"
#include "offline/ownerkit/storepages.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/goldenscreen_testing.h"
#include "platform/littleendian.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace ownerkit {
namespace {

using testing::OwnerTest;

namespace keys = platform::keys;
using malldata::StoreRecord;
using platform::FitText;

const std::string kLongName =
    "Book Nook, \"Used\" & Rare" + std::string(76, '.');  // 100 characters

// The answers of the whole create dialogue in order, refused number answers included.
std::vector<std::string> CreateAnswers() {
  return {kLongName, "12 Elm St", "Springfield, IL 62701", "217-555-0100", "Ann Lee Bob Lee",
          "Books",
          // the five description lines
          "Used books,", "rare books", "", "maps", "and \"prints\"",
          // cards: Diners Ancillary, Diners Club, Amex, Carte Blanche, Visa, MasterCard, Discover
          "yes", "", "N", "n", "Y", "Y", "x", "8%", "8",     // the tax rate, refused once
          "ILL", "Y", "Y", "N", "Y", "N", "2.5", "", ".75",  // extra charges
          "Y", "3", "0.1",                                   // U.S. Mail
          "Y", "4.5", ".2",                                  // UPS Ground
          "N", "abc", "0", "",                               // UPS Other, a base rate refused once
          "Y", "12", "1e-1",                                 // Federal Express
          "Fiction", "Maps, Charts", "\"Quoted\"", "", "", "", "", "", "", ""};
}

StoreRecord ExpectedStore() {
  StoreRecord s;
  s.storeName = kLongName.substr(0, 80);
  s.mailingAddress = FitText("12 Elm St", 80);
  s.cityStateZip = FitText("Springfield, IL 62701", 80);
  s.phone = FitText("217-555-0100", 40);
  s.ownerNames = FitText("Ann Lee Bob Lee", 80);
  s.storeType = FitText("Books", 80);
  s.description = {FitText("Used books,", 80), FitText("rare books", 80), FitText("", 80),
                   FitText("maps", 80), FitText("and \"prints\"", 80)};
  s.acceptsDinersAncillary = 'y';
  s.acceptsDinersClub = ' ';
  s.acceptsAmericanExpress = 'N';
  s.acceptsCarteBlanche = 'n';
  s.acceptsVisa = 'Y';
  s.acceptsMasterCard = 'Y';
  s.acceptsDiscover = 'x';
  s.taxRate = 8.0;
  s.taxState = "IL";
  s.acceptsCod = 'Y';
  s.acceptsChecks = 'Y';
  s.acceptsMoneyOrders = 'N';
  s.acceptsCreditCards = 'Y';
  s.draftServices = 'N';
  s.codExtra = 2.5;
  s.checkExtra = 0;
  s.creditCardExtra = 0.75;
  s.shipsUsPostal = 'Y';
  s.usPostalBase = 3;
  s.usPostalPerOunce = 0.1;
  s.shipsUpsGround = 'Y';
  s.upsGroundBase = 4.5;
  s.upsGroundPerOunce = 0.2;
  s.shipsUpsOther = 'N';
  s.upsOtherBase = 0;
  s.upsOtherPerOunce = 0;
  s.shipsFederalExpress = 'Y';
  s.federalExpressBase = 12;
  s.federalExpressPerOunce = 0.1;
  s.departments[0] = FitText("Fiction", 30);
  s.departments[1] = FitText("Maps, Charts", 30);
  s.departments[2] = FitText("\"Quoted\"", 30);
  return s;
}

class StoreInfoTest : public OwnerTest {};

TEST_F(StoreInfoTest, CreateDialogueWritesTheRecordByteForByte) {
  std::vector<std::string> answers = CreateAnswers();
  // Look at the tax question once its first answer has been refused.
  const auto tax = std::find(answers.begin(), answers.end(), "8%");
  TypeAll({answers.begin(), tax + 1});
  screen.PushSnapshot();
  TypeAll({tax + 1, answers.end()});
  Type("");  // the confirmation: an empty answer saves
  ASSERT_TRUE(CreateStore(owner).ok());
  EXPECT_TRUE(screen.scriptDone());

  const std::string bytes = ReadFile("SHOP1.STR");
  ASSERT_EQ(bytes.size(), malldata::kStoreRecordSize);
  EXPECT_EQ(bytes, malldata::SerializeStore(ExpectedStore()));
  // A few fields straight from the bytes.
  EXPECT_EQ(bytes.substr(0, 80), kLongName.substr(0, 80));
  EXPECT_EQ(bytes[840], 'y');
  EXPECT_EQ(bytes[841], ' ');
  EXPECT_EQ(platform::GetDouble(bytes, 847), 8.0);
  EXPECT_EQ(bytes.substr(855, 2), "IL");
  EXPECT_EQ(bytes.substr(984, 30), FitText("Maps, Charts", 30));
  EXPECT_EQ(RowOf(screen.cells(), 24).substr(4, 31), "                   SAVING......");

  ASSERT_EQ(screen.snapshots().size(), 1u);
  const platform::CellBuffer& taxScreen = screen.snapshots()[0];
  // The question, the answer refused with "Redo from start" (nine marked blanks after it), and
  // the help box in its double frame.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(
      taxScreen, "offline/ownerkit/testdata/taxrate.screen", 5, 23));
}

TEST_F(StoreInfoTest, CreateKeepsBytesAfterTheRecordAndNDiscards) {
  const std::string old = malldata::SerializeStore(StoreRecord{}) + "TAIL";
  WriteFile("SHOP1.STR", old);
  TypeAll(CreateAnswers());
  Type("n");
  ASSERT_TRUE(CreateStore(owner).ok());
  EXPECT_EQ(ReadFile("SHOP1.STR"), old);
  EXPECT_EQ(owner.store.storeName, kLongName.substr(0, 80));  // the answers stay in memory

  TypeAll(CreateAnswers());
  Type("Y");
  ASSERT_TRUE(CreateStore(owner).ok());
  EXPECT_EQ(ReadFile("SHOP1.STR"), malldata::SerializeStore(ExpectedStore()) + "TAIL");
}

// Runs the edit pages over the store file; `script` answers page 1 and what it asks, and every
// later page is passed with Enter.
struct EditCase {
  const char* name;
  std::vector<std::string> script;
};

TEST_F(StoreInfoTest, EditPageChoices) {
  StoreRecord start = ExpectedStore();
  const EditCase cases[] = {
      {"6 asks all five description lines", {"6", "one", "two", "three", "four", "five", ""}},
      {"11 goes on", {"11"}},
      {"empty goes on", {""}},
      {"2 asks the store name again", {"2", "New Name", ""}},
      {"02 asks nothing and writes", {"02", ""}},
      {"3x is not exactly a number: nothing asked, but written", {"3x", ""}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("SHOP1.STR", malldata::SerializeStore(start));
    TypeAll(c.script);
    for (int page = 2; page <= 5; ++page) Type("");
    ASSERT_TRUE(EditStore(owner).ok());
    EXPECT_TRUE(screen.scriptDone());
  }
  // The stored results of the cases that changed something, one at a time.
  WriteFile("SHOP1.STR", malldata::SerializeStore(start));
  TypeAll({"6", "one", "two", "three", "four", "five"});
  screen.PushSnapshot();  // page 1 again, showing the new lines
  TypeAll({"", "", "", "", ""});
  ASSERT_TRUE(EditStore(owner).ok());
  StoreRecord expected = start;
  expected.description = {FitText("one", 80), FitText("two", 80), FitText("three", 80),
                          FitText("four", 80), FitText("five", 80)};
  EXPECT_EQ(ReadFile("SHOP1.STR"), malldata::SerializeStore(expected));
  const platform::CellBuffer& again = screen.snapshots().back();
  EXPECT_EQ(again.RowText(1, 1, 19), "[1] Store Owner(s):");
  EXPECT_EQ(again.At(1, 1).attr, 0x0C);
  EXPECT_EQ(again.RowText(2, 1, 15), "Ann Lee Bob Lee");
  EXPECT_EQ(again.At(2, 1).attr, 0x09);
  EXPECT_EQ(again.RowText(4, 1, 80), kLongName.substr(0, 80));
  EXPECT_EQ(again.RowText(12, 1, 5), "three");
  EXPECT_EQ(again.RowText(22, 1, 30), "Enter the Number in [BRACKETS]");
  EXPECT_EQ(again.At(22, 1).attr, 0x0D);

  WriteFile("SHOP1.STR", malldata::SerializeStore(start));
  TypeAll({"2", "New Name", "", "", "", "", ""});
  ASSERT_TRUE(EditStore(owner).ok());
  expected = start;
  expected.storeName = FitText("New Name", 80);
  EXPECT_EQ(ReadFile("SHOP1.STR"), malldata::SerializeStore(expected));

  // "02" writes the record even though nothing was asked: an empty file becomes a whole record.
  WriteFile("SHOP1.STR", "");
  TypeAll({"02", "", "", "", "", ""});
  ASSERT_TRUE(EditStore(owner).ok());
  EXPECT_EQ(ReadFile("SHOP1.STR"), malldata::SerializeStore(StoreRecord{}));
}

TEST_F(StoreInfoTest, EditPagesShowNumbersAndReadDepartmentsAsOneItem) {
  WriteFile("SHOP1.STR", malldata::SerializeStore(ExpectedStore()));
  Type("");  // page 1
  screen.PushSnapshot();
  TypeAll({"6", "8%", "8", "", "", ""});  // page 2: the tax rate, "8%" refused; pages 3, 4
  TypeAll({"2", "Food, Books", "\"Food, Books\""});
  screen.PushSnapshot();
  Type("");
  ASSERT_TRUE(EditStore(owner).ok());
  const std::string bytes = ReadFile("SHOP1.STR");
  EXPECT_EQ(platform::GetDouble(bytes, 847), 8.0);
  EXPECT_EQ(bytes.substr(984, 30), FitText("Food, Books", 30));

  const platform::CellBuffer& page2 = screen.snapshots()[0];
  EXPECT_EQ(page2.RowText(11, 1, 37), "[6] State Tax Charged (as a percent):");
  EXPECT_EQ(page2.RowText(12, 1, 3), " 8 ");
  const platform::CellBuffer& page5 = screen.snapshots()[1];
  EXPECT_EQ(page5.RowText(1, 1, 49), "[1] DepartMent #1: " + FitText("Fiction", 30));
  EXPECT_EQ(page5.RowText(2, 1, 49), "[2] DepartMent #2: " + FitText("Food, Books", 30));
  EXPECT_EQ(page5.At(2, 20).attr, 0x09);
  EXPECT_EQ(page5.RowText(12, 1, 10), "Enter the ");
}

// The tax rate is asked for as the create dialogue asks for it (8 for 8%); the departments have
// help lines of their own.
TEST_F(StoreInfoTest, EditHelpLinesOfTheTaxRateAndTheDepartments) {
  WriteFile("SHOP1.STR", malldata::SerializeStore(ExpectedStore()));
  Type("");   // page 1
  Type("6");  // page 2: the tax rate
  screen.PushSnapshot();
  TypeAll({"7", "", "", ""});  // the rate; pages 2, 3 and 4 passed
  Type("1");
  screen.PushSnapshot();
  TypeAll({"Fiction", "3"});
  screen.PushSnapshot();
  TypeAll({"Maps", ""});
  ASSERT_TRUE(EditStore(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  const auto& shots = screen.snapshots();
  // A help line from column 5, as much of it as the screen holds.
  const auto helpRow = [](const platform::CellBuffer& cells, int row, const std::string& text) {
    const std::string shown = text.substr(0, 76);
    return cells.RowText(row, 5, 4 + static_cast<int>(shown.size())) == shown;
  };
  EXPECT_TRUE(helpRow(shots[0], 21,
                      " Please Enter the Tax Percentage Rate you charge. For example, for 8%"));
  EXPECT_TRUE(helpRow(shots[0], 22, " Sales tax you Would Enter a 8 .  Then Press [ENTER]."));
  EXPECT_TRUE(
      helpRow(shots[1], 22,
              " Software, etc. 30 Characters Maximum. Then Press [Enter].If None Press Enter"));
  EXPECT_EQ(shots[1].RowText(5, 4, 39), " Enter Department # 1 In your Store:");
  EXPECT_TRUE(
      helpRow(shots[2], 22,
              " Software, etc. 30 Characters Maximum.Then Press [Enter].If None Press Enter"));
  EXPECT_EQ(shots[2].RowText(5, 4, 39), " Enter Department # 3 In your Store:");
  const std::string bytes = ReadFile("SHOP1.STR");
  EXPECT_EQ(platform::GetDouble(bytes, 847), 7.0);
  EXPECT_EQ(bytes.substr(1014, 30), FitText("Maps", 30));
}

TEST_F(StoreInfoTest, DeleteWithCancelContinueAndEscape) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    bool fileLeft;
    std::string shown;
  } cases[] = {
      {"Cancel", {keys::kEnter}, true, "CANCEL"},
      {"Continue", {keys::kRight, keys::kEnter}, false, "Deleting"},
      {"c moves to Continue", {"c", keys::kEnter}, false, "Deleting"},
      {"Escape", {keys::kEscape}, true, "Aborting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("shop1.str", malldata::SerializeStore(ExpectedStore()));  // any case on disk
    screen.PushSnapshot();
    screen.PushKeys(c.keys);
    screen.PushSnapshot();  // the word stays until Enter
    screen.PushKey(keys::kEnter);
    ASSERT_TRUE(DeleteStore(owner).ok());
    EXPECT_EQ(platform::FileExists(PathOf("shop1.str")), c.fileLeft);
    EXPECT_EQ(screen.snapshots().back().RowText(25, 38, 55 + static_cast<int>(c.shown.size())),
              c.shown + " - Press [ENTER]: ");
    // The warning box, centred, with Cancel highlighted first.
    const platform::CellBuffer& box = screen.snapshots()[screen.snapshots().size() - 2];
    bool titleFound = false;
    for (int row = 1; row <= 25; ++row)
      titleFound |= box.RowText(row, 1, 80).find("W  A  R  N  I  N  G") != std::string::npos;
    EXPECT_TRUE(titleFound);
  }
}

TEST_F(StoreInfoTest, ListPagesCellByCell) {
  WriteFile("SHOP1.STR", malldata::SerializeStore(ExpectedStore()));
  LookThenEnter(3);
  ASSERT_TRUE(ListStore(owner).ok());
  ASSERT_EQ(screen.snapshots().size(), 3u);
  const auto pad = [](const std::string& text) { return FitText(text, 80); };
  const std::vector<std::string> page1 = {
      pad("Listing Store Information Page 1"),
      std::string(80, '-'),
      pad("Store Name: "),
      kLongName.substr(0, 80),
      pad("Proprietor(s) Name(s):"),
      pad("Ann Lee Bob Lee"),
      pad("Store Type:"),
      pad("Books"),
      pad("Extended Description:"),
      pad("Used books,"),
      pad("rare books"),
      pad(""),
      pad("maps"),
      pad("and \"prints\""),
      pad("Accepts Diner's Ancillary: y"),
      pad("Accepts Diner's Club:  "),
      pad("Accepts American Express: N"),
      pad("Accepts Carte Blanche n"),
      pad("Accepts Visa: Y"),
      pad("Accepts MasterCard: Y"),
      pad("Accepts Discover: x"),
      pad("Amount State Tax Charged:  8 "),
      pad("State Tax Charged: IL"),
      pad(""),
      pad(" Press [ENTER] to Continue...."),
  };
  const std::vector<std::string> page2 = {
      pad("Listing Store Information Page 2"),
      std::string(80, '-'),
      pad("Accepts C.O.D. Orders: Y"),
      pad("Accepts Check Orders: Y"),
      pad("Accepts Money Orders: N"),
      pad("Accepts Credit Card Orders: Y"),
      pad("Participate in Draft Services: N"),
      pad("C.O.D. Extra Charge:  2.5"),
      pad("Check Extra Charge:  0"),
      pad("Credit Cards Extra Charge:  .75"),
      pad("Ships by U.S. Mail: Y"),
      pad("Ships by UPS Ground Mail: Y"),
      pad("Ships by UPS Other Mail: N"),
      pad("Ships by Federal Express Mail: Y"),
      pad("Base Rate for U.S. Mail:  3 "),
      pad("Base Rate for UPS Ground Mail:  4.5 "),
      pad("Base Rate for UPS Other Mail:  0 "),
      pad("Base Rate for Federal Express Mail:  12 "),
      pad("Per Ounce Rate for U.S. Mail:  .1 "),
      pad("Per Ounce Rate for UPS Ground Mail:  .2 "),
      pad("Per Ounce Rate for UPS Other Mail:  0 "),
      pad("Per Ounce Rate for Federal Express Mail:  .1 "),
      pad(""),
      pad(""),
      pad(" Press [ENTER] to Continue...."),
  };
  std::vector<std::string> page3 = {pad("Listing Store Information Page 3"), std::string(80, '-')};
  const char* departments[] = {"Fiction", "Maps, Charts", "\"Quoted\"", "", "", "", "", "", "", ""};
  for (int d = 0; d < 10; ++d)
    page3.push_back(
        pad("Department #" + std::to_string(d + 1) + " " + FitText(departments[d], 30)));
  const std::string city = "Your City/State/Zip: " + FitText("Springfield, IL 62701", 80);  // wraps
  page3.insert(page3.end(),
               {pad("Your Mailing Address:"), pad("12 Elm St"), city.substr(0, 80),
                pad(city.substr(80)), pad("Your Business Phone: " + FitText("217-555-0100", 40))});
  while (page3.size() < 24) page3.push_back(pad(""));
  page3.push_back(pad(" Press [ENTER] to Continue...."));
  const std::vector<std::string>* pages[] = {&page1, &page2, &page3};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const platform::CellBuffer& shot = screen.snapshots()[static_cast<size_t>(p)];
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(shot.RowText(row, 1, 80), (*pages[p])[static_cast<size_t>(row - 1)]) << row;
    EXPECT_EQ(shot.At(1, 1).attr, 0x17);
    EXPECT_EQ(shot.At(2, 80).attr, 0x17);
    EXPECT_EQ(shot.At(3, 1).attr, 0x71);
    EXPECT_EQ(shot.At(25, 2).attr, 0x70);
    EXPECT_EQ(shot.At(24, 40).attr, 0x74);  // the page itself
  }
  // Label blue, value red.
  EXPECT_EQ(screen.snapshots()[0].At(4, 1).attr, 0x74);
  EXPECT_EQ(screen.snapshots()[0].At(15, 27).attr, 0x71);
  EXPECT_EQ(screen.snapshots()[0].At(15, 28).attr, 0x74);
}

TEST_F(StoreInfoTest, MenuEscapeShowsItAgainAndQuitLeaves) {
  screen.PushKey(keys::kEscape);
  screen.PushSnapshot();
  Choose(5);
  ASSERT_TRUE(StoreInformation(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  const platform::CellBuffer& menu = screen.snapshots()[0];
  EXPECT_EQ(menu.RowText(1, 1, 80),
            "        Quillsoft's Offline Store Manager Store Information Control Center      ");
  EXPECT_EQ(menu.RowText(9, 2, 34), "  Here you will be asked to input");
  EXPECT_EQ(menu.At(9, 2).attr, 0x1F);
}

TEST_F(StoreInfoTest, AFailureOfTheStoreFileEndsTheEditor) {
  ASSERT_EQ(mkdir(PathOf("SHOP1.STR").c_str(), 0755), 0);  // a folder where the file should be
  Choose(4);
  const platform::Status listed = StoreInformation(owner);
  EXPECT_FALSE(listed.ok());
  EXPECT_TRUE(screen.scriptDone());
}

}  // namespace
}  // namespace ownerkit
