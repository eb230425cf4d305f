#include "offline/stocker/edit.h"

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "malldata/product.h"
#include "offline/stocker/mainmenu.h"
#include "offline/stocker/stocker_testing.h"
#include "platform/filelock.h"
#include "platform/goldenscreen_testing.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker::testing {
namespace {

constexpr double kToday = 2449884;  // 15 June 1995

class EditTest : public EditorTest {
 protected:
  void ThreeProducts() {
    std::vector<ProductRecord> products = {Product("A1", "Acme"), Product("B2", "Bolt"),
                                           Product("C3", "Crane")};
    for (ProductRecord& p : products) p.inventory = 10;
    products[0].amount = 19.95;
    products[0].saleEnd = kToday;
    WriteProducts(products);
  }
};

TEST_F(EditTest, ByRecordNumberOneEditsProductOneAndFourIsNoSuchRecord) {
  ThreeProducts();
  const std::string before = ProductFileBytes();
  MenuItem(2);
  Answers({"2", "1"});
  LookThenAnswer("7");  // the edit screen
  Answers({"abc"});     // refused: asked again
  LookThenAnswer("5");
  Answers({"2"});
  LookThenAnswer("4");
  LookThenAnswer("");  // "No Such Record" waits for Enter
  Answers({"3"});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());

  EXPECT_EQ(Stored(1).inventory, 5);
  const std::string after = ProductFileBytes();
  EXPECT_EQ(after.substr(0, 480), before.substr(0, 480));  // only the inventory changed
  EXPECT_EQ(after.substr(488), before.substr(488));

  ASSERT_EQ(screen.snapshots().size(), 4u);
  // The edit screen: each field of product 1 after its number in brackets, and the question.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(screen.snapshots()[0],
                                                     "offline/stocker/testdata/edit.screen"));
  EXPECT_TRUE(SnapshotShows(1, "Not a number. A stock count is a whole number"));
  EXPECT_TRUE(SnapshotShows(1, " Please Enter the Inventory Amount of this Product:"));
  EXPECT_EQ(screen.snapshots()[3].RowText(1, 1, 14), "No Such Record");
  EXPECT_EQ(screen.snapshots()[3].RowText(2, 1, 26), "Press [ENTER] to Continue:");
}

// Another program (a door node stopped while it took an order) holds the product's record: the
// edit waits no longer than the lock limit, saying so on the bottom row, then stops with the
// holder named, the record as it was.
TEST_F(EditTest, ARecordAnotherProgramKeepsLockedIsWaitedForAtMostTheLimit) {
  ThreeProducts();
  const std::string before = ProductFileBytes();
  auto other = platform::OpenExisting(session.ProductFile(), platform::Access::kReadWrite);
  ASSERT_TRUE(other.ok());
  auto held = platform::RecordLock::Acquire(*other, 0, malldata::kProductRecordSize);
  ASSERT_TRUE(held.ok());
  screen.RecordWrites(true);
  MenuItem(2);
  Answers({"2", "1", "5", "2"});
  try {
    MainMenu(session);
    ADD_FAILURE() << "the edit went on past a locked record";
  } catch (const EditorFailure& failure) {
    EXPECT_EQ(failure.code, platform::failure::kDeviceTimeout);
    EXPECT_NE(std::string(failure.what()).find("is locked by process " + std::to_string(getpid())),
              std::string::npos)
        << failure.what();
  }
  EXPECT_EQ(ProductFileBytes(), before);
  bool said = false;
  for (const auto& write : screen.writes())
    said = said || (write.row == 25 && write.text.find("Waiting for a file another program is "
                                                       "using (at most 30 seconds)") == 1);
  EXPECT_TRUE(said);
}

// A stock number typed is looked for as it is first; only an answer that is a number, with no
// product of exactly that stock number, is compared as a number (12 finds 120, not 112).
TEST_F(EditTest, AStockNumberOpensThatProductAndANumberTheNearestByNumber) {
  struct Case {
    std::vector<std::string> stockNumbers;
    std::string typed;
    int found;
    bool exact;
  } cases[] = {
      {{"A1", "BK-1", "HT-200", "ZZZ"}, "BK-1", 2, true},
      {{"A1", "BK-1", "HT-200", "ZZZ"}, "bk-1", 2, true},
      {{"A1", "BK-1", "HT-200", "ZZZ"}, " ht-200 ", 3, true},
      {{"A1", "BK-1", "HT-200", "ZZZ"}, "ZZZ", 4, true},
      {{"A1", "BK-1", "HT-200", "ZZZ"}, "QQ", 0, false},
      {{"A1", "BK-1", "HT-200", "ZZZ"}, "200", 0, false},  // HT-200 is no number
      {{"ABC", "12"}, "0", 0, false},
      {{"112", "12"}, "12", 2, true},
      {{"120", "12"}, "12", 2, true},  // the exact one, though a near one comes first
      {{"112", "120"}, "12", 2, false},
      {{"112", "1234"}, "12", 2, false},
      {{"112"}, "12", 0, false},
      {{"40000", "12"}, "12", 2, true},
      {{"12.5"}, "12", 1, false},
      {{"-50"}, "-5", 1, false},
      {{"5"}, "-5", 0, false},
      {{"40000"}, "40000", 1, true},
      {{}, "12", 0, false},
  };
  for (const Case& c : cases) {
    std::vector<ProductRecord> products;
    for (const std::string& stock : c.stockNumbers) products.push_back(Product(stock));
    WriteProducts(products);
    const StockNumberFound found = FindStockNumber(session.ProductFile(), c.typed);
    EXPECT_EQ(found.number, c.found) << ::testing::PrintToString(c.stockNumbers) << " " << c.typed;
    EXPECT_EQ(found.exact, c.exact) << ::testing::PrintToString(c.stockNumbers) << " " << c.typed;
  }
  WriteProducts({Product("12")});
  EXPECT_TRUE(FindStockNumber(session.ProductFile(), "40000").beyondSearch);
  EXPECT_FALSE(FindStockNumber(session.ProductFile(), "BK-40000").beyondSearch);
}

TEST_F(EditTest, ByStockNumberEditsTheProductNamedAndAsksBeforeANearOne) {
  WriteProducts({Product("112", "Old"), Product("1234", "Old"), Product("BK-1", "Old")});
  const std::string first = ProductFileBytes().substr(0, 513);
  MenuItem(2);
  Answers({"1", "bk-1", "3", "Book Vendor"});  // exact: straight to the edit screen
  Answers({"1", "12"});
  LookThenAnswer("y");  // 1234 holds 12 as a number: edited only after a yes
  Answers({"3", "New Vendor"});
  Answers({"1", "12", "n"});  // and not after a no
  Answers({"1"});
  LookThenAnswer("40000");
  LookThenAnswer("");
  Answers({"1"});
  LookThenAnswer("ZZZ");
  LookThenAnswer("");  // no such stock number: said, then the method box again
  Answers({"3"});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  EXPECT_EQ(Stored(3).vendor, platform::FitText("Book Vendor", 30));
  EXPECT_EQ(Stored(2).vendor, platform::FitText("New Vendor", 30));
  EXPECT_EQ(ProductFileBytes().substr(0, 513), first);
  EXPECT_TRUE(SnapshotShows(0, "Product 2 has the stock number 1234, which holds it as a number."));
  EXPECT_TRUE(SnapshotShows(0, "Edit product 2? [y/N]:"));
  EXPECT_EQ(screen.snapshots()[1].RowText(2, 2, 36), "Please Enter Stock Number to Edit: ");
  EXPECT_EQ(screen.snapshots()[2].RowText(1, 1, 48),
            "Stock numbers are searched from -32768 to 32767.");
  EXPECT_EQ(screen.snapshots()[4].RowText(1, 1, 36), "No product has the stock number ZZZ.");
  EXPECT_EQ(screen.snapshots()[4].RowText(2, 1, 26), "Press [ENTER] to Continue:");
}

// Escape leaves a field unsaved; the description comes up as it is, to be edited.
TEST_F(EditTest, EscapeWritesNothingAndTheDescriptionIsShownToEdit) {
  WriteProducts({Product("A1", "Acme", "Red kite")});
  const std::string before = ProductFileBytes();
  MenuItem(2);
  Answers({"2", "1", "6"});
  screen.PushText("12");
  screen.PushKeys({platform::keys::kEscape, platform::keys::kRight, platform::keys::kEnter});
  Answers({"2", "1", "4"});
  screen.PushSnapshot();
  screen.PushKey(platform::keys::kEnd);
  screen.PushText(" with a tail");
  Answers({"", "", "", "", ""});
  Answers({"3"});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  ProductRecord expected = *malldata::ParseProduct(before);
  expected.description[0] = platform::FitText("Red kite with a tail", 80);
  EXPECT_EQ(ProductFileBytes(), malldata::SerializeProduct(expected));  // the price left unsaved
  EXPECT_EQ(screen.snapshots()[0].RowText(6, 1, 8), "Red kite");
}

TEST_F(EditTest, NumberAnswersGoStraightIntoTheirFields) {
  WriteProducts({Product("A1")});
  MenuItem(2);
  Answers({"2", "1", "5", "99999"});  // beyond 16 bits: asked again
  Answers({"-3"});                    // and a weight below nothing too
  LookThenAnswer("3");
  Answers({"2", "1", "10", "10"});
  Answers({"2", "1", "8", "yes"});
  Answers({"2", "1", "2"});
  LookThenAnswer("Kites");
  Answers({"3"});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  const ProductRecord p = Stored(1);
  EXPECT_EQ(p.weightOunces, 3);
  EXPECT_EQ(p.saleStart, kToday);
  EXPECT_EQ(p.saleEnd, kToday + 10);
  EXPECT_EQ(p.onSale, 'y');  // the first character, as typed
  EXPECT_EQ(p.department, platform::FitText("Kites", 30));
  EXPECT_TRUE(SnapshotShows(0, "A weight is a number of ounces from 0 to 32,767."));
  EXPECT_EQ(screen.snapshots()[0].RowText(6, 1, 2), "? ");
  // The department asked again: two help lines and no department list.
  EXPECT_TRUE(SnapshotShows(1, " Please Enter the Department for This Product:"));
  EXPECT_EQ(screen.snapshots()[1].RowText(22, 5, 78),
            " Electronics, Books, Food, etc. 30 Characters Maximum. Then Press [Enter].");
  EXPECT_FALSE(SnapshotShows(1, "Avalaible Departments:"));
}

}  // namespace
}  // namespace stocker::testing
