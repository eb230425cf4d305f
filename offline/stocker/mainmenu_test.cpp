/*
 * Feeds scripted keys to the main menu and to the deletion of the product file, then checks the
 * screens they drew and whether the file is still there. The whole script is queued before the
 * call under test, and a snapshot queued among the keys keeps the screen as it stood at that
 * point, to be read once the call has returned.
 */
#include "offline/stocker/mainmenu.h"

#include <string>
#include <vector>

#include "malldata/product.h"
#include "offline/stocker/stocker_testing.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker::testing {
namespace {

class MainMenuTest : public EditorTest {};

TEST_F(MainMenuTest, TheMenuOnItsBlueScreenComesBackAfterEscape) {
  screen.PushSnapshot();
  screen.PushKey(platform::keys::kEscape);
  screen.PushSnapshot();
  // MainMenu returns only on "  Quit", so the script has to end by choosing it.
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  for (const platform::CellBuffer& cells : screen.snapshots()) {
    EXPECT_EQ(cells.RowText(1, 1, 79),
              "        Quillsoft's Offline Store Manager Store Management Control Center      ");
    EXPECT_EQ(cells.RowText(9, 2, 34), "  Here you will be asked to input");
    EXPECT_EQ(cells.RowText(18, 2, 17), " InterBBS Store.");
    EXPECT_EQ(cells.At(18, 2).attr, platform::MakeAttr(15, 1));
    // The menu's top border on row 8, its items from row 11.
    EXPECT_NE(cells.RowText(9, 45, 76).find("MAIN MENU"), std::string::npos);
    EXPECT_EQ(cells.RowText(11, 45, 62), "  Add New Products");
    EXPECT_EQ(cells.RowText(14, 45, 75), "  List\\Search Store Information");
  }
  // The loop above would also pass over no snapshots, so their number is checked: one before
  // Escape, one after.
  EXPECT_EQ(screen.snapshots().size(), 2u);
}

TEST_F(MainMenuTest, TheWholeFileGoesOnlyAfterContinue) {
  struct Case {
    std::vector<std::string> keys;  // at the warning
    bool deleted;
    std::string said;  // row 25 from column 38
  } cases[] = {
      {{platform::keys::kEnter}, false, "CANCEL"},  // "Cancel" is highlighted first
      {{platform::keys::kRight, platform::keys::kEnter}, true, "Deleting"},
      {{platform::keys::kEscape}, false, "Aborting"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, since the "Continue" case deletes the file and the Escape case
    // after it needs one to keep.
    WriteProducts({Product("A1")});
    platform::TestTextScreen warningScreen(clock);
    Session warned(warningScreen, "shop1", directory.path());  // any case names the file
    warningScreen.PushSnapshot();
    warningScreen.PushKeys(c.keys);
    warningScreen.PushSnapshot();  // the word, until Enter
    warningScreen.PushKey(platform::keys::kEnter);
    DeleteProductFile(warned);
    EXPECT_TRUE(warningScreen.scriptDone());
    EXPECT_EQ(platform::FileExists(session.ProductFile()), !c.deleted) << c.said;
    // Snapshot 1 follows the case's keys. Only the blanks up to column 80 are trimmed, so other
    // text after the prompt would fail the comparison.
    EXPECT_EQ(platform::TrimRight(warningScreen.snapshots().at(1).RowText(25, 38, 80)),
              c.said + " - Press [ENTER]:");
    // The question is looked for on all 25 rows of snapshot 0, so the test does not depend on
    // where the warning places it.
    bool warned_ = false;
    for (int row = 1; row <= 25; ++row) {
      warned_ = warned_ || warningScreen.snapshots().at(0).RowText(row).find(
                               "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?") != std::string::npos;
    }
    EXPECT_TRUE(warned_);
  }
  // Deleting a file that is not there is no failure.
  platform::TestTextScreen again(clock);
  Session none(again, "NONE", directory.path());
  // Right and Enter choose "Continue"; the last Enter answers the prompt after "Deleting".
  again.PushKeys({platform::keys::kRight, platform::keys::kEnter, platform::keys::kEnter});
  DeleteProductFile(none);
  EXPECT_EQ(again.cells().RowText(25, 38, 45), "Deleting");
}

}  // namespace
}  // namespace stocker::testing
