/*
 * Runs the order manager against real files in a temporary folder, with scripted keys and recorded
 * processes. Keys and snapshots are queued before the call, because the view waits for an Enter at
 * its end and the menu for a choice. The tests cover the layout of the view, deletion against a
 * concurrent append, the print command's arguments and the way failures leave the menu. The last
 * one checks how the settings are derived from the program's path.
 */
#include "offline/ownerkit/orders.h"

#include <chrono>
#include <thread>

#include "malldata/orderform.h"
#include "offline/ownerkit/ownerkit_testing.h"

namespace ownerkit {
namespace {

using testing::OwnerTest;

namespace keys = platform::keys;

// A small order: its start line, a heading and `lines` numbered lines.
std::string Order(const std::string& name, int lines) {
  // The line with \x01 is what the view counts as the start of an order, so an order takes `lines`
  // + 2 lines of the file.
  std::string text = "\x01\r\n--- " + name + " ---\r\n";
  for (int i = 1; i <= lines; ++i) text += name + " line " + std::to_string(i) + "\r\n";
  return text;
}

class OrdersTest : public OwnerTest {};

// The first order is longer than the screen and the second short, so leftovers of either would
// show up around the third.
TEST_F(OrdersTest, ViewNumbersEachOrderOnAClearedScreen) {
  WriteFile("SHOP1.ORD", Order("first", 30) + Order("second", 2) + Order("third", 3));
  screen.PushSnapshot();
  Type("");
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  const platform::CellBuffer& atEnd = screen.snapshots()[0];
  // The last order's screen: cleared, "Order #  3" written on row 24 and scrolled up with it.
  const std::vector<std::string> expected = {"Order #  3",   "\x01",         "--- third ---",
                                             "third line 1", "third line 2", "third line 3"};
  // Six lines end on row 23 above the prompt, so the first stands on row 24 - 6 = 18.
  const int top = 24 - static_cast<int>(expected.size());  // the prompt on row 24 ends it
  for (int row = 1; row < top; ++row)
    EXPECT_EQ(atEnd.RowText(row, 1, 80), std::string(80, ' ')) << row;
  for (size_t i = 0; i < expected.size(); ++i) {
    const int row = top + static_cast<int>(i);
    // The heading is printed from column 2, the lines of the file from column 1.
    const int col = i == 0 ? 2 : 1;
    EXPECT_EQ(atEnd.RowText(row, col, col + static_cast<int>(expected[i].size()) - 1), expected[i])
        << row;
  }
  EXPECT_EQ(atEnd.RowText(24, 1, 25), "Press Enter to Continue: ");
  EXPECT_EQ(atEnd.At(top, 2).attr, 0x03);
}

// Views the same file twice: the count starts again at 1 instead of going on to 2.
TEST_F(OrdersTest, CounterStartsAtOneForEachViewingAndTextBeforeTheFirstOrderShows) {
  WriteFile("SHOP1.ORD", "from the top\r\n" + Order("only", 1));
  for (int viewing = 0; viewing < 2; ++viewing) {
    screen.PushSnapshot();
    Type("");
    ASSERT_TRUE(ViewOrders(owner).ok());
    // Heading, mark, title and one line are four rows above the prompt: 24 - 4 = 20.
    EXPECT_EQ(screen.snapshots().back().RowText(20, 2, 11), "Order #  1");
    EXPECT_EQ(screen.snapshots().back().RowText(19, 1, 80),
              std::string(80, ' '));  // the text before it cleared
  }
  // Before the first order mark the text starts at the top of the black screen.
  WriteFile("SHOP1.ORD", "no order mark\r\nat all\r\n");
  screen.PushSnapshot();
  Type("");
  ASSERT_TRUE(ViewOrders(owner).ok());
  const platform::CellBuffer& unmarked = screen.snapshots().back();
  EXPECT_EQ(unmarked.RowText(1, 1, 13), "no order mark");
  EXPECT_EQ(unmarked.RowText(2, 1, 6), "at all");
  EXPECT_EQ(unmarked.RowText(3, 1, 25), "Press Enter to Continue: ");
}

// The file is written in lower case while the store code is SHOP1, so the delete also has to find
// it whatever its case.
TEST_F(OrdersTest, MissingFileIsAFailureAndDeleteThenViewFindsNone) {
  EXPECT_FALSE(ViewOrders(owner).ok());
  WriteFile("shop1.ord", Order("first", 1));
  Choose(2);  // Delete Orders, then the view: no file
  // No Quit is scripted: the delete succeeds, the view after it finds no file, and that failure
  // ends the menu.
  const platform::Status done = OrderHistory(owner);
  EXPECT_FALSE(done.ok());
  EXPECT_EQ(done.failure().code, platform::failure::kFileNotFound);
  EXPECT_FALSE(platform::FileExists(PathOf("shop1.ord")));
  EXPECT_TRUE(screen.scriptDone());
}

// An append made during the delete must neither be lost with the old file nor bring the old orders
// back.
TEST_F(OrdersTest, AnOrderAppendedDuringTheDeleteSurvives) {
  WriteFile("SHOP1.ORD", Order("old", 2));
  std::thread door;
  platform::Status appended;
  const platform::Status deleted = DeleteOrders(owner, [&] {
    // The door appends while the delete holds the lock: it has to wait for it.
    door = std::thread(
        [&] { appended = malldata::AppendTextLocked(owner.OrderFile(), Order("new", 1)); });
    // Gives the other thread time to reach the lock while it is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  // The thread writes `appended`, so it has to be finished before that status or the file is read.
  door.join();
  ASSERT_TRUE(deleted.ok());
  ASSERT_TRUE(appended.ok());
  EXPECT_EQ(ReadFile("SHOP1.ORD"), Order("new", 1));
}

// Two blanks between the words of the setting give no empty argument, and the file goes last under
// its name on disk.
TEST_F(OrdersTest, PrintRunsThePrintCommandWithTheFile) {
  WriteFile("shop1.ord", Order("first", 1));
  owner.settings = MakeSettings("/opt/kit/ownerkit", "lpr  -P office");
  Choose(3);
  Type("");  // the view after printing
  Choose(4);
  ASSERT_TRUE(OrderHistory(owner).ok());
  ASSERT_EQ(processes.calls.size(), 1u);
  EXPECT_EQ(processes.calls[0].argv,
            (std::vector<std::string>{"lpr", "-P", "office", PathOf("shop1.ord")}));

  processes.status = -1;  // the command is not there
  // A failed print skips the view and leaves the menu, so neither an Enter nor a Quit is scripted
  // after it.
  Choose(3);
  const platform::Status failed = OrderHistory(owner);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.failure().detail.find("lpr"), std::string::npos);
  EXPECT_TRUE(screen.scriptDone());
}

TEST_F(OrdersTest, MenuLayoutAndEscape) {
  screen.PushSnapshot();
  screen.PushKey(keys::kEscape);
  ASSERT_TRUE(OrderHistory(owner).ok());
  const platform::CellBuffer& menu = screen.snapshots()[0];
  EXPECT_EQ(menu.RowText(7, 7, 40), "***Quillsoft's OFFLine Manager*** ");
  EXPECT_EQ(menu.At(7, 7).attr, 0x0F);
  EXPECT_EQ(menu.RowText(10, 7, 39), " Order Manager Manager.  Here you");
  // Blue on grey: 7 * 16 + 1 = 0x71.
  EXPECT_EQ(menu.At(10, 7).attr, 0x71);
  EXPECT_EQ(menu.At(1, 1).attr, 0x33);  // the cyan screen
}

// An empty setting and one of blanks alone both fall back to "lp".
TEST(OwnerSettingsTest, PrintCommandAndStockerBesideTheProgram) {
  const Settings unset = MakeSettings("/opt/kit/ownerkit", "");
  EXPECT_EQ(unset.printCommand, std::vector<std::string>{"lp"});
  EXPECT_EQ(unset.stockerPath, "/opt/kit/stocker");
  EXPECT_EQ(unset.programFolder, "/opt/kit");
  EXPECT_EQ(MakeSettings("/opt/kit/ownerkit", "   ").printCommand, std::vector<std::string>{"lp"});
}

}  // namespace
}  // namespace ownerkit
