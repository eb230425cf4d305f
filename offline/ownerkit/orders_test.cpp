#include "offline/ownerkit/orders.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "offline/ownerkit/orderpages.h"
#include "offline/ownerkit/ownerkit_testing.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/textscreen.h"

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

class OrdersTest : public OwnerTest {
 protected:
  std::string Row(size_t snapshot, int row) const {
    return platform::TrimRight(RowOf(screen.snapshots().at(snapshot), row));
  }
  // Looks at the page shown, then presses `key`.
  void LookThenPress(const std::string& key) {
    screen.PushSnapshot();
    screen.PushKey(key);
  }
};

// Every page of every order waits for a key, and the pages before can be seen again: an order
// longer than a page goes on over the next one, and each order starts a page of its own.
TEST_F(OrdersTest, TheViewerPausesOnEveryPageAndGoesBack) {
  WriteFile("SHOP1.ORD", Order("first", 30) + Order("second", 2) + Order("third", 3));
  LookThenPress(keys::kEnter);     // 0: order 1, page 1
  LookThenPress(keys::kPageDown);  // 1: order 1, page 2
  LookThenPress("b");              // 2: order 2
  LookThenPress(" ");              // 3: order 1, page 2 again
  screen.PushKey(keys::kEnter);
  LookThenPress(keys::kEnter);  // 4: order 3, the last
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_TRUE(screen.scriptDone());

  EXPECT_EQ(Row(0, 1), "\x01");
  EXPECT_EQ(Row(0, 2), "--- first ---");
  EXPECT_EQ(Row(0, 22), "first line 20");
  EXPECT_EQ(Row(0, 24), " Order #  1, page 1 (the order goes on over the page)");
  EXPECT_EQ(Row(0, 25), " Press Enter for the next page, B to go back, Q to quit:");
  EXPECT_EQ(screen.snapshots()[0].At(2, 1).attr, 0x03);
  EXPECT_EQ(Row(1, 1), "first line 21");
  EXPECT_EQ(Row(1, 10), "first line 30");
  EXPECT_EQ(Row(1, 11), "");
  EXPECT_EQ(Row(1, 24), " Order #  1, page 2");
  EXPECT_EQ(Row(2, 2), "--- second ---");
  EXPECT_EQ(Row(2, 24), " Order #  2");
  EXPECT_EQ(Row(3, 1), "first line 21");
  EXPECT_EQ(Row(4, 2), "--- third ---");
  EXPECT_EQ(Row(4, 4), "third line 2");
  EXPECT_EQ(Row(4, 24), " Order #  3");
  EXPECT_EQ(Row(4, 25), " End of the orders. Press Enter to Continue, B to go back:");
}

TEST_F(OrdersTest, TextBeforeTheFirstOrderAndLongLinesAreShownWhole) {
  WriteFile("SHOP1.ORD", "from the top\r\n" + Order("only", 1) + std::string(100, 'x') +
                             "\nlast line without an end");
  LookThenPress(keys::kEnter);
  LookThenPress("q");
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_EQ(Row(0, 1), "from the top");
  EXPECT_EQ(Row(0, 24), "");  // no order number for it
  EXPECT_EQ(Row(1, 24), " Order #  1");
  EXPECT_EQ(Row(1, 3), "only line 1");
  EXPECT_EQ(Row(1, 4), std::string(80, 'x'));
  EXPECT_EQ(Row(1, 5), std::string(20, 'x'));
  EXPECT_EQ(Row(1, 6), "last line without an end");
  // The counter starts at 1 again for each viewing.
  LookThenPress(keys::kEscape);
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_EQ(Row(2, 1), "from the top");
}

// Going back works however many pages there are, from pages found again between the ones the
// viewer remembers; an order file far over 64 MB shows like any other.
TEST_F(OrdersTest, ThePagesOfALargeFileAreFoundAgainGoingBack) {
  std::string many;
  for (int i = 1; i <= 10000; ++i) many += "\x01\r\nNAME: " + std::to_string(i) + "\r\n";
  WriteFile("SHOP1.ORD", many);
  for (int i = 1; i < 9500; ++i) screen.PushKey(keys::kEnter);
  LookThenPress("b");
  LookThenPress(keys::kPageUp);
  LookThenPress("B");
  LookThenPress("q");
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_EQ(Row(0, 24), " Order #  9500");
  EXPECT_EQ(Row(0, 2), "NAME: 9500");
  EXPECT_EQ(Row(1, 2), "NAME: 9499");
  EXPECT_EQ(Row(2, 2), "NAME: 9498");
  EXPECT_EQ(Row(3, 24), " Order #  9497");

  const std::string path = PathOf("SHOP1.ORD");
  WriteFile("SHOP1.ORD", Order("big", 1));
  std::filesystem::resize_file(path, 70 * 1024 * 1024);  // a hole of NUL bytes after it
  LookThenPress(keys::kEnter);
  LookThenPress(keys::kEscape);
  ASSERT_TRUE(ViewOrders(owner).ok());
  EXPECT_EQ(Row(4, 2), "--- big ---");
  EXPECT_EQ(Row(4, 24), " Order #  1, page 1 (the order goes on over the page)");
  EXPECT_EQ(Row(5, 24), " Order #  1, page 2 (the order goes on over the page)");
}

TEST_F(OrdersTest, MissingFileIsAFailure) {
  EXPECT_EQ(ViewOrders(owner).failure().code, platform::failure::kFileNotFound);
}

// Delete Orders removes what the owner has seen to the end and keeps the rest; with nothing seen
// it asks, naming the orders it would delete. Nothing of it is an "Error 53".
TEST_F(OrdersTest, DeleteRemovesWhatWasSeenAndAsksForTheRest) {
  WriteFile("SHOP1.ORD", Order("first", 1) + Order("second", 30));
  ASSERT_EQ(chmod(PathOf("SHOP1.ORD").c_str(), 0600), 0);
  Choose(1);                     // View Orders
  screen.PushKey(keys::kEnter);  // order 1, seen to its end
  screen.PushKey("q");           // order 2's first page, left before its end: not seen
  Choose(2);                     // Delete Orders
  screen.PushSnapshot();         // what it did, under the menu
  Choose(2);                     // again: nothing seen, so the warning
  screen.PushSnapshot();
  screen.PushKey(keys::kEnter);  // Cancel
  screen.PushSnapshot();
  Choose(2);
  screen.PushKeys({keys::kRight, keys::kEnter});  // Continue
  screen.PushSnapshot();
  Choose(2);  // nothing left
  screen.PushSnapshot();
  Choose(4);
  const platform::Status history = OrderHistory(owner);
  ASSERT_TRUE(history.ok()) << history.failure().detail;
  EXPECT_TRUE(screen.scriptDone());
  EXPECT_EQ(Row(0, 25), " 1 order deleted. 1 order you have not seen stay.");
  bool asked = false;
  for (int row = 1; row <= 25; ++row) {
    asked = asked || Row(1, row).find("Delete all 1 order of SHOP1.ORD?") != std::string::npos;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(Row(2, 25), " Nothing deleted.");
  EXPECT_EQ(Row(3, 25), " 1 order deleted.");
  EXPECT_EQ(Row(4, 25), " There is no order file SHOP1.ORD to delete.");
  EXPECT_FALSE(platform::FileExists(PathOf("SHOP1.ORD")));
}

// The orders seen are the ones the file still begins with: a file brought home afresh since
// (other orders) keeps everything, and one that grew keeps what came after.
TEST_F(OrdersTest, ADeleteKeepsWhatWasNotSeen) {
  WriteFile("SHOP1.ORD", Order("first", 1));
  screen.PushKey(keys::kEnter);
  ASSERT_TRUE(ViewOrders(owner).ok());
  WriteFile("SHOP1.ORD", Order("first", 1) + Order("new", 1));  // downloaded again, grown
  EXPECT_EQ(*DeleteOrders(owner), "1 order deleted. 1 order you have not seen stay.");
  EXPECT_EQ(ReadFile("SHOP1.ORD"), Order("new", 1));

  screen.PushKey(keys::kEnter);
  ASSERT_TRUE(ViewOrders(owner).ok());
  WriteFile("SHOP1.ORD", Order("other", 2));  // another download in its place
  EXPECT_EQ(*DeleteOrders(owner),
            "SHOP1.ORD has changed since you looked at it; nothing deleted. View it again.");
  EXPECT_EQ(ReadFile("SHOP1.ORD"), Order("other", 2));
}

TEST_F(OrdersTest, PrintRunsThePrintCommandAndThePrintedOrdersCountAsSeen) {
  WriteFile("shop1.ord", Order("first", 1));
  owner.settings = MakeSettings("/opt/kit/ownerkit", "lpr  -P office");
  Choose(3);
  screen.PushKey("q");  // the view after printing
  Choose(4);
  ASSERT_TRUE(OrderHistory(owner).ok());
  ASSERT_EQ(processes.calls.size(), 1u);
  EXPECT_EQ(processes.calls[0].argv,
            (std::vector<std::string>{"lpr", "-P", "office", PathOf("shop1.ord")}));
  EXPECT_EQ(*DeleteOrders(owner), "1 order deleted.");  // no question: it was printed

  WriteFile("shop1.ord", Order("first", 1));
  processes.status = -1;  // the command is not there
  Choose(3);
  const platform::Status failed = OrderHistory(owner);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.failure().detail.find("lpr"), std::string::npos);
  EXPECT_TRUE(screen.scriptDone());
  EXPECT_FALSE(owner.ordersSeen.has_value());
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

// The pages as laid out: line ends of every kind, an order's marker only at a line's start, a
// line of exactly 80 columns in one row.
TEST(OrderPagesTest, RowsPagesAndOrders) {
  platform::testing::TemporaryDirectory folder("orderpages");
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> pages;  // the rows of each page
  } cases[] = {
      {"", {{}}},
      {"a\nb\rc\r\nd", {{"a", "b", "c", "d"}}},
      {"\x01\r\nx \x01 y\r\n\x01\r\n", {{"\x01", "x \x01 y"}, {"\x01"}}},
      {std::string(80, 'e') + "\r\nf\r\n", {{std::string(80, 'e'), "f"}}},
      {"\r\n\r\n", {{"", ""}}},
  };
  for (const Case& c : cases) {
    platform::testing::WriteTestFile(folder.path() + "/T.ORD", c.text);
    platform::Result<OrderPages> pages = OrderPages::Open(folder.path() + "/T.ORD");
    ASSERT_TRUE(pages.ok());
    PagePlace place = *pages->First();
    std::vector<std::vector<std::string>> shown;
    for (;;) {
      platform::Result<OrderPage> page = pages->PageAt(place);
      ASSERT_TRUE(page.ok());
      shown.push_back(page->rows);
      if (page->endOfFile) break;
      place = page->next;
    }
    EXPECT_EQ(shown, c.pages) << ::testing::PrintToString(c.text);
  }
  // A line longer than a page goes on over the next page, which begins inside it.
  platform::testing::WriteTestFile(folder.path() + "/T.ORD", std::string(80 * 23 + 5, 'z'));
  platform::Result<OrderPages> pages = OrderPages::Open(folder.path() + "/T.ORD");
  const OrderPage first = *pages->PageAt(*pages->First());
  EXPECT_EQ(first.rows.size(), 22u);
  EXPECT_FALSE(first.next.atLineStart);
  EXPECT_FALSE(first.lastOfOrder);
  const OrderPage second = *pages->PageAt(first.next);
  EXPECT_EQ(second.rows, (std::vector<std::string>{std::string(80, 'z'), std::string(5, 'z')}));
  EXPECT_TRUE(second.endOfFile);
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
