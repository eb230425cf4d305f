// The store scan, the mall map and the store browser.
#include "door/mall/storetable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "door/mall/mall_testing.h"
#include "platform/cellbuffer.h"

namespace mall::testing {
namespace {

// The mall directory holds three store files and one near miss for each reason a name is left out:
// hidden, another extension, no extension, a path in the name, a directory. Files written later
// add to these, so the second scan must count 3 + 150 = 153.
TEST(FindStores, EveryStoreFileByNameWithoutRegardToCaseAndNoFixedLimit) {
  MallDir mall;
  mall.Write("beta.str", "x");
  mall.Write("ALPHA.STR", "x");
  mall.Write("Gamma.Str", "x");
  mall.Write(".HIDDEN.STR", "x");
  mall.Write("ALPHA.DPT", "x");
  mall.Write("STR", "x");
  // On a POSIX file system a backslash or a colon is an ordinary character, so these two are real
  // files in the mall directory itself. Only the character check in FindStores keeps them out.
  mall.Write("..\\..\\UP.STR", "x");
  mall.Write("C:UP.STR", "x");
  std::filesystem::create_directory(mall.File("DIR.STR"));
  auto table = FindStores(platform::DosPath(mall.path()));
  ASSERT_TRUE(table.ok());
  // Plain byte order would put "Gamma.Str" before "beta.str", since capitals sort first. The names
  // keep their spelling from the disk, because only the comparison works on upper case.
  EXPECT_EQ(table->entries, (std::vector<std::string>{"ALPHA.STR", "beta.str", "Gamma.Str"}));

  for (int i = 0; i < 150; ++i) mall.Write("S" + std::to_string(i) + ".STR", "x");
  table = FindStores(platform::DosPath(mall.path()));
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->count(), 153);
}

// Names whose code is no store code name no store: its order file "<code>.ORD" would be a node's
// cart ("5.ORD"), or its other files could not be named as a store's.
TEST(FindStores, PassesOverNamesThatAreNoStoreCode) {
  MallDir mall;
  // Three of these twelve names survive. They sort by upper-cased bytes, so "$" (0x24) comes
  // before "S" (0x53) and the backquote (0x60) comes last.
  for (const char* name :
       {"SHOP1.STR", "5.STR", "0042.STR", "A B.STR", "TOOLONGCODE.STR", "E\x1b[2J.STR", "BEL\a.STR",
        "A.B.STR", "*.STR", "$(ID).STR", "`ID`.STR", ";RM.STR"}) {
    mall.Write(name, "x");
  }
  auto table = FindStores(platform::DosPath(mall.path()));
  ASSERT_TRUE(table.ok());
  // Shell characters that DOS names allow stay: no shell ever sees a store code.
  EXPECT_EQ(table->entries, (std::vector<std::string>{"$(ID).STR", "SHOP1.STR", "`ID`.STR"}));
}

// Each test gets a mall of its own with drop files and screens but no stores, so a test that adds
// none runs against an empty mall.
class StoreDirectoryTest : public ::testing::Test {
 protected:
  StoreDirectoryTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
  }
  // The scan orders by name, not by number: "SHOP10.STR" would come before "SHOP2.STR". Entry
  // numbers match shop numbers only for counts up to nine.
  void AddStores(int count) {
    for (int i = 1; i <= count; ++i)
      mall.AddStore("SHOP" + std::to_string(i), MakeStore("Shop Number " + std::to_string(i)),
                    "Town " + std::to_string(i) + ", ST");
  }
  // The store names visible on a screen, in row order.
  static std::vector<std::string> NamesOn(const platform::CellBuffer& screen) {
    std::vector<std::string> names;
    for (int row = 1; row <= 23; ++row) {
      std::string text = RowText(screen, row);
      size_t at = text.find("Store Name: ");
      // "Store Name: " is 12 characters long, so the name starts at `at + 12`.
      if (at != std::string::npos) names.push_back(text.substr(at + 12));
    }
    return names;
  }
  MallDir mall;
};

TEST_F(StoreDirectoryTest, MallMapOfAnEmptyMallSaysSoWithOnePause) {
  // Snapshot i is taken when the door waits for script entry i, and its `sent` holds what came
  // since the entry before. Here 0 is the opening pause, 1 the main menu, 2 the map's pause and 3
  // the main menu again.
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_NE(run.snapshots[2].sent.find(Ansi(5, 0) +
                                       "The Following Businesses are Located in the MAll..."),
            std::string::npos);
  EXPECT_NE(run.snapshots[2].sent.find(Ansi(12, 0) + "Sorry.... No Stores In This Mall Yet...."),
            std::string::npos);
  // The menu follows the single Enter because MallMap returns right after SayNoStores and never
  // reaches the pause at its own end. A second pause would swallow the "Q".
  EXPECT_NE(run.snapshots[3].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(StoreDirectoryTest, MallMapPausesAfterEveryFourthStoreAndOnceAtTheEnd) {
  struct Case {
    int stores;
    std::vector<std::vector<std::string>> shownPerPause;
  };
  // After the fourth store `group` goes from 4 to 5, which brings a pause and resets it to 1; the
  // pause at the end comes whatever `group` is. Four stores therefore give a second pause with
  // nothing new above it, and five give one with the fifth store. Both cases use the same five
  // script entries.
  const Case cases[] = {
      {4, {{"Shop Number 1", "Shop Number 2", "Shop Number 3", "Shop Number 4"}, {}}},
      {5,
       {{"Shop Number 1", "Shop Number 2", "Shop Number 3", "Shop Number 4"}, {"Shop Number 5"}}},
  };
  for (const Case& c : cases) {
    // The fixture's own mall would carry the stores of one case into the next, so each case builds
    // a fresh one.
    MallDir fresh;
    fresh.WriteDropFiles();
    fresh.WriteScreenFiles();
    for (int i = 1; i <= c.stores; ++i)
      fresh.AddStore("SHOP" + std::to_string(i), MakeStore("Shop Number " + std::to_string(i)),
                     "Town " + std::to_string(i) + ", ST");
    DoorRun run(fresh, {Enter(), Keys("D"), Enter(), Enter(), Keys("Q")});
    ASSERT_EQ(run.snapshots.size(), 5u) << c.stores;
    std::vector<std::vector<std::string>> shown;
    for (size_t pause = 2; pause <= 3; ++pause) {
      std::vector<std::string> names;
      const std::string& sent = run.snapshots[pause].sent;
      for (int i = 1; i <= c.stores; ++i) {
        std::string name = "Shop Number " + std::to_string(i);
        // This is a substring search: "Shop Number 1" would also be found in "Shop Number 10", so
        // the cases must stay below ten stores.
        if (sent.find(name) != std::string::npos) names.push_back(name);
      }
      shown.push_back(names);
      EXPECT_NE(sent.find("ENTER"), std::string::npos);
    }
    EXPECT_EQ(shown, c.shownPerPause) << c.stores;
    // Name, type, location and the rule of each store, in their colours.
    const std::string& first = run.snapshots[2].sent;
    // The label between the bars is sent in colour 13 and closed with a reset, so the line's own
    // colour must be sent again before the value: 11 for the name, 9 for the type, 15 for the
    // location.
    EXPECT_NE(first.find(Ansi(13, 0) + "Store Name: \x1b[0m" + Ansi(11, 0) + "Shop Number 1"),
              std::string::npos);
    EXPECT_NE(first.find(Ansi(13, 0) + "Store Type: \x1b[0m" + Ansi(9, 0) + "Mail order"),
              std::string::npos);
    EXPECT_NE(first.find(Ansi(13, 0) + "Location  : \x1b[0m" + Ansi(15, 0) + "Town 1, ST"),
              std::string::npos);
    EXPECT_NE(first.find(Ansi(8, 0) + std::string(80, '\xC4')), std::string::npos);
    EXPECT_NE(run.snapshots[4].sent.find("[menu.ans]"), std::string::npos);
    // The label with its blanks takes 19 characters, which leaves one of the 20 for a single-digit
    // count.
    EXPECT_EQ(RowText(run.snapshots[4].screen, 21).substr(0, 20),
              "  Stores In Mall:  " + std::to_string(c.stores));
  }
}

TEST_F(StoreDirectoryTest, NamesAndTypesAreCutAt68InBothListings) {
  const std::string longName(75, 'N');
  // The type is 60 + 16 = 76 characters long. Cut at 68 it ends in "01234567", so a cut in the
  // wrong place shows in the text.
  const std::string longType = std::string(60, 't') + "0123456789ABCDEF";
  mall.AddStore("LONG", MakeStore(longName, "Owner", longType), "Far Away");
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Keys("B"), Keys("Q"), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 6u);
  EXPECT_EQ(NamesOn(run.snapshots[2].screen), std::vector<std::string>{longName.substr(0, 68)});
  // Label and name fill the row exactly (12 + 68 = 80), yet the type must stand on the very next
  // row, with no blank row from wrapping.
  EXPECT_EQ(RowText(run.snapshots[2].screen, 4), "Store Type: " + longType.substr(0, 68));
  const std::string& browser = run.snapshots[4].sent;
  EXPECT_NE(browser.find("Store Name: \x1b[0m" + Ansi(3, 0) + longName.substr(0, 68) + "\x1b[0m"),
            std::string::npos);
  EXPECT_EQ(browser.find(longName.substr(0, 69)), std::string::npos);
  EXPECT_NE(browser.find("Store Type: \x1b[0m" + Ansi(9, 0) + longType.substr(0, 68) + "\x1b[0m"),
            std::string::npos);
}

TEST_F(StoreDirectoryTest, AStoreWithoutRegistryFileIsPassedOverInTheMallMapAndLogged) {
  AddStores(2);
  // Only the registry file goes. MallMap skips a store silently when the store file itself is not
  // found; here that file still reads well, so the missing registry file counts as damage and is
  // reported.
  ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP2.INF")).ok());
  const std::string dropFile = mall.Read("DOOR.SYS");
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_EQ(run.exitCode, 0);
  // `rfind` with position 0 can match only at the start, so this entry must open the log.
  EXPECT_EQ(mall.Read("PORTICO.ERR").rfind("Portico: ERROR #  53  in Line 310  ON 12-22-2026", 0),
            0u);
  EXPECT_NE(run.snapshots[2].sent.find("SHOP2.STR"), std::string::npos);
  EXPECT_NE(run.SentFrom(3).find("Thank you for using "), std::string::npos);
  EXPECT_NE(mall.Read("DOOR.SYS"), dropFile);  // the session ended as sessions do
}

TEST_F(StoreDirectoryTest, MallMapPassesAStoreRemovedWhileTheCallerReads) {
  AddStores(5);
  RunOptions options;
  // This runs before the key of the given step is typed. The table was filled before the listing
  // began and still holds five entries, so MallMap does try to read SHOP5.STR.
  options.beforeStep = [&](size_t step) {
    if (step != 2) return;  // the pause after the fourth store: the sysop removes the fifth
    ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP5.STR")).ok());
    ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP5.INF")).ok());
  };
  DoorRun run(mall, {Enter(), Keys("D"), Enter(), Enter(), Keys("Q")}, options);
  ASSERT_EQ(run.snapshots.size(), 5u);
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
  // The removed store leaves no line of its own, and the closing pause still comes.
  EXPECT_EQ(run.snapshots[3].sent.find("Store Name: "), std::string::npos);
  EXPECT_NE(run.snapshots[3].sent.find("ENTER"), std::string::npos);
  EXPECT_NE(run.snapshots[4].sent.find("[menu.ans]"), std::string::npos);
}

TEST_F(StoreDirectoryTest, BrowserStepsThroughTheStoresWithTheirEntryNumbers) {
  AddStores(3);
  // The browser reads no registry file.
  ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP3.INF")).ok());
  // An empty answer selects and "Q" leaves; anything else shows the next store, so "next" works as
  // "C" does. Idle(181) outlasts the prompt's timeout of 180 and must move on as well, not select
  // the store on screen.
  DoorRun run(mall, {Enter(), Keys("B"), Keys("c\r"), Keys("next\r"), Idle(181), Enter(), Keys("B"),
                     Keys("C\r"), Keys("q\r"), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 10u);
  for (int i = 1; i <= 3; ++i) {
    // Store 1 is on screen at snapshot 2, after the opening pause and the main menu. The screen is
    // cleared for each store, so the rows are the same every time.
    const platform::CellBuffer& screen = run.snapshots[static_cast<size_t>(1 + i)].screen;
    EXPECT_EQ(RowText(screen, 1), "The Following Business is Located in the MAll...");
    EXPECT_EQ(RowText(screen, 3),
              "[ " + std::to_string(i) + "] Store Name: Shop Number " + std::to_string(i));
    EXPECT_EQ(RowText(screen, 22),
              " Press [ENTER] To Select : Press [C] to Continue : Q to Quit :");
  }
  const std::string& second = run.snapshots[3].sent;
  // The number comes with a leading blank (" 2"), and the text between the "^" marks is sent in
  // colour 12.
  EXPECT_NE(second.find(Ansi(3, 0) + "[\x1b[0m" + Ansi(12, 0) + " 2\x1b[0m" + Ansi(3, 0) + "] "),
            std::string::npos);
  EXPECT_NE(second.find(At(22, 2) + Ansi(3, 0) + "Press ["), std::string::npos);
  // After the last store one pause, then the main menu; "q" leaves at once.
  EXPECT_NE(run.snapshots[5].sent.find("ENTER"), std::string::npos);
  EXPECT_NE(run.snapshots[6].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_NE(run.snapshots[9].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(StoreDirectoryTest, BrowserPassesAStoreRemovedSinceTheScan) {
  AddStores(3);
  RunOptions options;
  options.beforeStep = [&](size_t step) {
    // At step 2 the first store is on screen and the scan is done, so entry 2 now names a file
    // that is gone.
    if (step == 2) {
      ASSERT_TRUE(platform::DeleteFile(mall.File("SHOP2.STR")).ok());
    }
  };
  DoorRun run(mall, {Enter(), Keys("B"), Keys("c\r"), Enter(), Keys("q\r"), Keys("Q")}, options);
  ASSERT_EQ(run.snapshots.size(), 6u);
  // The closed store keeps its number and the next one stays 3. The number the browser returns is
  // an index into the same table, so entries must not move up.
  EXPECT_EQ(RowText(run.snapshots[3].screen, 3), "[ 2] This store has just closed.");
  EXPECT_EQ(RowText(run.snapshots[4].screen, 3), "[ 3] Store Name: Shop Number 3");
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

TEST_F(StoreDirectoryTest, EmptyMallBrowserSaysSo) {
  // The browser returns nothing after its one pause, without asking for a selection, so the "Q"
  // reaches the main menu.
  DoorRun run(mall, {Enter(), Keys("B"), Enter(), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_NE(run.snapshots[2].sent.find("Sorry.... No Stores In This Mall Yet...."),
            std::string::npos);
  EXPECT_NE(run.snapshots[3].sent.find("[menu.ans]"), std::string::npos);
}

}  // namespace
}  // namespace mall::testing
