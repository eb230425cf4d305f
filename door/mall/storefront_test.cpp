// The store front, the order menu and the department change.
#include "door/mall/storefront.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/goldenscreen_testing.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

using platform::MakeAttr;

// Googletest builds a new fixture for each test, so the files one test deletes or plants are not
// seen by the next. Every mall starts with the single store SHOP1.
class StoreFrontTest : public ::testing::Test {
 protected:
  StoreFrontTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    AddToyBarn(mall);
  }
  static int Highlighted(const platform::CellBuffer& screen) {
    return HighlightedItem(screen, 9, 9);
  }
  MallDir mall;
};

TEST_F(StoreFrontTest, FrontShowsOwnersCentredNameDescriptionLocationAndPhone) {
  // IntoTheStore gives steps 0 to 3 and the two keys here are steps 4 and 5, hence six snapshots.
  // Snapshot n is the door waiting for step n, so number 3 is the front at its Enter prompt.
  DoorRun run(mall, IntoTheStore({Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 6u);
  const std::string& front = run.snapshots[3].sent;
  EXPECT_NE(front.find(At(1, 1) + Ansi(9, 0) + "Ann Owner & Bob Owner Welcomes you to....\x1b[0m"),
            std::string::npos);
  // The name is sent in capitals on row 2, from column (80 - 8) / 2 = 36.
  EXPECT_NE(front.find(Placed("TOY BARN", 2, 36, 11, 0)), std::string::npos);
  EXPECT_NE(front.find(Ansi(3, 0) + "Here's a Little About Our Business :"), std::string::npos);
  // Description lines go out with their padding, 80 characters wide, unlike the owners and the
  // name, which are trimmed first.
  EXPECT_NE(front.find(Ansi(15, 0) + platform::FitText("We sell fine things.", 80)),
            std::string::npos);
  EXPECT_NE(front.find(Ansi(8, 0) + std::string(80, '\xC4')), std::string::npos);
  EXPECT_NE(front.find(Ansi(13, 0) + "We are Located in Beautiful Springfield, IL\x1b[0m"),
            std::string::npos);
  // The phone number is not trimmed either, so its 40 character padding belongs to the expected
  // text.
  EXPECT_NE(front.find(Ansi(13, 0) + "If you Need to Contact us our Phone # is : " +
                       platform::FitText("555-0199", 40)),
            std::string::npos);
  EXPECT_NE(front.find("ENTER"), std::string::npos);
}

TEST_F(StoreFrontTest, OrderMenuHeaderBoxesLogoAndItems) {
  DoorRun run(mall, IntoTheStore({Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 6u);
  const platform::CellBuffer& menu = run.snapshots[kOrderMenuStep].screen;
  // The header, the boxed menu over the logo; below it the time (which moves with every wait),
  // the date, the store count and the key help.
  EXPECT_TRUE(
      platform::testing::MatchesGoldenScreen(menu, "door/mall/testdata/ordermenu.screen", 1, 18));
  EXPECT_EQ(Highlighted(menu), 1);
  // \xB3 is the upright line of code page 437. Here it is the frame of the hint box, in columns 30
  // and 60.
  EXPECT_EQ(RowText(menu, 20),
            "  Current Date: 12-22-2026   \xB3 Press [ Key to Move Up      \xB3");
  EXPECT_EQ(RowText(menu, 21),
            "  Stores In Mall:  1         \xB3 Press HIGHLIGHTED Letter    \xB3");
}

TEST_F(StoreFrontTest, HighlightWrapsAndEveryActionReturnsToItemOne) {
  // Nine keys after the four of IntoTheStore make 13 snapshots. The effect of a key shows in the
  // snapshot after it: "[" is step 4 and its result is in snapshot 5. "tools" answers the prompt
  // of the reverse browse and leads back to the menu.
  DoorRun run(mall, IntoTheStore({Keys("["), Keys("]"), Keys("]"), Keys("z"), Enter(),
                                  Keys("tools\r"), Keys("["), Enter(), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 13u);
  EXPECT_EQ(Highlighted(run.snapshots[5].screen), 9);  // "[" on item 1
  EXPECT_EQ(Highlighted(run.snapshots[6].screen), 1);  // "]" on item 9
  EXPECT_EQ(Highlighted(run.snapshots[7].screen), 2);
  EXPECT_EQ(Highlighted(run.snapshots[8].screen), 2);  // "z" changes nothing
  // Enter ran item 2 (reverse browse, which asks for a start number); back at the order menu
  // with item 1 highlighted. Then "[" and Enter: item 9 leaves the store.
  EXPECT_NE(run.snapshots[9].sent.find("REVERSE"), std::string::npos);
  EXPECT_EQ(Highlighted(run.snapshots[10].screen), 1);
  EXPECT_NE(run.snapshots[12].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(StoreFrontTest, QuittingTheStoreDeletesTheCartButEnteringLeavesIt) {
  // A cart as an earlier call on node 1 would leave it, planted before the door starts.
  malldata::CartLine earlier;
  earlier.stockNumber = platform::FitText("OLD", 10);
  ASSERT_TRUE(malldata::AppendCartLine(mall.File("1.ORD"), earlier).ok());
  const std::string before = mall.Read("1.ORD");
  bool cartAtMenu = false;
  RunOptions options;
  // Compared while the door waits at the order menu, since the file is gone by the end of the run
  // and could not show then that entering had left it alone.
  options.beforeStep = [&](size_t step) {
    if (step == kOrderMenuStep) cartAtMenu = mall.Read("1.ORD") == before;
  };
  // The first "9" deletes the cart. "B" and two Enters then go into the store again, and the
  // second "9", step 8, leaves it with no cart there; its result is snapshot 9.
  DoorRun run(mall, IntoTheStore({Keys("9"), Keys("B"), Enter(), Enter(), Keys("9"), Keys("Q")}),
              options);
  EXPECT_TRUE(cartAtMenu);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  // With no cart, item 9 goes back to the main menu without a word.
  ASSERT_EQ(run.snapshots.size(), 10u);
  EXPECT_EQ(run.snapshots[9].sent.find("Sorry"), std::string::npos);
  EXPECT_NE(run.snapshots[9].sent.find("[menu.ans]"), std::string::npos);
}

TEST_F(StoreFrontTest, AStoreGoneSinceTheScanIsMetWithAMessage) {
  RunOptions options;
  options.beforeStep = [&](size_t step) {
    // Step 2 is the Enter that picks the store: the list is already on the screen, so the file
    // disappears between the scan and the visit.
    if (step == 2) {
      // ASSERT_TRUE returns from the lambda alone, so after a failed delete the test is marked
      // failed but the door's run still goes on.
      ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP1.STR")).ok());
    }
  };
  // The second Enter opens the missing store, the third answers the pause under the message, and Q
  // leaves from the main menu.
  DoorRun run(mall, {Enter(), Keys("B"), Enter(), Enter(), Keys("Q")}, options);
  ASSERT_EQ(run.snapshots.size(), 5u);
  EXPECT_NE(run.snapshots[3].sent.find("closed its doors"), std::string::npos);
  EXPECT_NE(run.snapshots[4].sent.find("[menu.ans]"), std::string::npos);
  // The count stays at 1, as the failed visit does not take the store out of the table.
  EXPECT_EQ(RowText(run.snapshots[4].screen, 21).substr(0, 20), "  Stores In Mall:  1");
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

// The store is not entered; the failure is logged (the session goes on, see hostilefiles_test).
TEST_F(StoreFrontTest, MissingRegistryFileAtTheFrontIsLogged) {
  ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP1.INF")).ok());
  DoorRun run(mall, {Enter(), Keys("B"), Enter()});
  EXPECT_TRUE(run.ended);
  // rfind with position 0 looks only at the start of the text, so a result of 0 means the log
  // begins with these words; what follows them is left open.
  EXPECT_EQ(mall.Read("PORTICO.ERR").rfind("Portico: ERROR #  53  in Line 330 ", 0), 0u);
}

TEST_F(StoreFrontTest, ChangeDepartmentListsTheSlotsAndTakesAnyNameUpperCased) {
  // The order menu is waiting at steps 4, 6, 8 and 10, and the department screen at 5, 7 and 9.
  // That is why the header is read from the even snapshots.
  DoorRun run(mall, IntoTheStore({Keys("5"), Enter(), Keys("5"), Keys("books\r"), Keys("5"),
                                  Keys("Park Hardware\r"), Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 12u);
  const platform::CellBuffer& change = run.snapshots[5].screen;
  EXPECT_EQ(RowText(change, 1), " Change Departments In Store");
  // Column 2, because the line starts with a blank; the department names below start in column 1.
  EXPECT_EQ(change.At(1, 2).attr, MakeAttr(11, 0));
  EXPECT_EQ(RowText(change, 2), " Current Department: TOYS");
  EXPECT_EQ(change.At(2, 2).attr, MakeAttr(12, 0));
  EXPECT_EQ(RowText(change, 4), " The Following Departments Are Available:");
  EXPECT_EQ(RowText(change, 6), "TOYS");
  EXPECT_EQ(RowText(change, 7), "BOOKS");
  EXPECT_EQ(change.At(6, 1).attr, MakeAttr(15, 0));
  // The store has two departments, so the remaining rows between the list and the prompt on row 17
  // are blank.
  for (int row = 8; row <= 15; ++row) EXPECT_EQ(RowText(change, row), "") << row;
  EXPECT_EQ(RowText(change, 17), "Type the Name of the New Department to Enter:");
  EXPECT_EQ(change.At(17, 1).attr, MakeAttr(3, 0));
  // Enter alone keeps the department; a typed name is upper-cased, listed or not, and its
  // capitals are letters, not the menus' arrow words.
  EXPECT_EQ(RowText(run.snapshots[6].screen, 2), "Current Department: TOYS");
  EXPECT_EQ(RowText(run.snapshots[8].screen, 2), "Current Department: BOOKS");
  EXPECT_EQ(RowText(run.snapshots[10].screen, 2), "Current Department: PARK HARDWARE");
}

}  // namespace
}  // namespace mall::testing
