/*
 * Checks the listing by running the whole main menu from a prepared script of keys and noting
 * which record numbers appeared. Listed queues all keys and snapshots before MainMenu starts, so a
 * case has to foresee each pause: one answer per product shown, and a closing Enter where a mode
 * waits for one. The record numbers are then read back from the headings in the snapshots. The
 * last test skips the menu and compares a single drawn product row by row.
 */
#include "offline/stocker/listing.h"

#include <filesystem>
#include <string>
#include <vector>

#include "malldata/numbers.h"
#include "offline/stocker/mainmenu.h"
#include "offline/stocker/stocker_testing.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/status.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"

namespace stocker::testing {
namespace {

// The record numbers a run of the list menu showed: `mode` and `start` typed, then `answers`
// at each product shown and, with `closing`, Enter at the end; then back to the main menu and
// quit.
std::vector<int> Listed(const std::string& directory, platform::TestClock& clock,
                        const std::vector<std::string>& typed,
                        const std::vector<std::string>& answers, bool closing) {
  // Each run has its own screen and session, so no key or product carries over; what runs share is
  // the directory with the product file.
  platform::TestTextScreen screen(clock);
  Session session(screen, "SHOP1", directory);
  auto type = [&](const std::string& text) {
    screen.PushText(text);
    screen.PushKey(platform::keys::kEnter);
  };
  // The menu opens on item 1, so three steps down reach item 4.
  for (int i = 0; i < 3; ++i) screen.PushKey(platform::keys::kDown);
  screen.PushKey(platform::keys::kEnter);  // item 4
  for (const std::string& text : typed) type(text);
  for (const std::string& answer : answers) {
    // Queued ahead of the answer, so the picture is of the product that the answer replies to.
    screen.PushSnapshot();
    type(answer);
  }
  if (closing) type("");
  // Leaves the list menu. The main menu then opens on item 1 again, from where one step up wraps
  // to item 5.
  type("5");
  screen.PushKey(platform::keys::kUp);  // item 5 by wrapping round
  screen.PushKey(platform::keys::kEnter);
  MainMenu(session);
  // Keys left over would mean that fewer products or pauses came up than the case expected.
  EXPECT_TRUE(screen.scriptDone());
  std::vector<int> numbers;
  const std::string heading = " LISTING PRODUCT FILE | Record # ";
  for (const platform::CellBuffer& cells : screen.snapshots()) {
    const std::string row = cells.RowText(2, 2, 80);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; other screens are passed over. stoi skips the blank that numberText puts before the
    // number.
    if (row.rfind(heading, 0) == 0) numbers.push_back(std::stoi(row.substr(heading.size())));
  }
  return numbers;
}

class ListingTest : public EditorTest {};

TEST_F(ListingTest, NextAndQuitAnswersPageForwardsAndBackwards) {
  // With three products, 0 and 4 are the nearest numbers outside the range on either side.
  WriteProducts({Product("A1"), Product("B2"), Product("C3")});
  struct Case {
    std::vector<std::string> typed;    // mode and start number
    std::vector<std::string> answers;  // at each product
    bool closing;                      // "End Of Items": Enter
    std::vector<int> listed;
  } cases[] = {
      {{"2", "1"}, {"", "n", "x"}, true, {1, 2, 3}},  // anything but Q or q goes on
      {{"2", "2"}, {"q"}, true, {2}},
      {{"1", "3"}, {"N", "Q"}, true, {3, 2}},
      {{"1", "2"}, {"", ""}, true, {2, 1}},
      {{"2", "4"}, {}, false, {}},  // out of range: the list menu again at once
      {{"1", "0"}, {}, false, {}},
      {{"2", "abc"}, {}, false, {}},
      {{"3", "2"}, {""}, false, {2}},
      {{"3", "9"}, {}, true, {}},  // " NO SUCH RECORD " waits for Enter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Listed(directory.path(), clock, c.typed, c.answers, c.closing), c.listed)
        << ::testing::PrintToString(c.typed);
  }
}

TEST_F(ListingTest, RecordNumbersBeyondSixteenBitsReachTheirProducts) {
  // Creates the file that is stretched below. A record takes 513 bytes, so the new length of
  // 20,520,000 bytes counts as 40,000 products.
  WriteProducts({Product("FIRST")});
  // 40,000 products, all but the first of zero bytes (a sparse file).
  std::filesystem::resize_file(directory.path() + "/SHOP1.DPT", 40000 * 513);
  // Number 35000 lies past 32,767, the largest signed sixteen-bit value, so a number squeezed into
  // that type would miss this record.
  ASSERT_TRUE(malldata::RewriteProduct(session.ProductFile(), 35000, Product("FAR")).ok());
  EXPECT_EQ(Listed(directory.path(), clock, {"3", "35000"}, {""}, false), std::vector<int>{35000});
  EXPECT_EQ(Listed(directory.path(), clock, {"1", "40000"}, {"", "q"}, true),
            (std::vector<int>{40000, 39999}));
  // One past the last product: it is refused, and the refusal waits for Enter, hence the closing
  // flag.
  EXPECT_EQ(Listed(directory.path(), clock, {"3", "40001"}, {}, true), std::vector<int>{});
}

TEST_F(ListingTest, KeywordSearchIgnoresCaseAndTheDepartment) {
  // Each of the four products has the word in a different field only, so the numbers listed tell
  // which fields are searched. The fourth has it in the department and must stay out.
  ProductRecord byStock = Product("KITE-1", "Acme", "red ball");
  ProductRecord byVendor = Product("B2", "Kiteworks", "a box");
  ProductRecord byDescription = Product("C3", "Zed", "a Kite for all");
  ProductRecord byDepartment = Product("D4", "Zed", "a bat", "Kites");
  WriteProducts({byStock, byVendor, byDescription, byDepartment});
  struct Case {
    // The search word first, then one answer for each product found.
    std::vector<std::string> answers;
    std::vector<int> listed;
  } cases[] = {
      {{"kite", "", "", ""}, {1, 2, 3}},
      {{"KiTe", "", "q"}, {1, 2}},
      {{"", "", "", "", ""}, {1, 2, 3, 4}},  // an empty word finds every product
      {{"nothing"}, {}},
  };
  for (const Case& c : cases) {
    // The word is typed straight after the mode, so only the remaining answers belong to products.
    const std::vector<std::string> rest(c.answers.begin() + 1, c.answers.end());
    EXPECT_EQ(Listed(directory.path(), clock, {"4", c.answers[0]}, rest, true), c.listed)
        << c.answers[0];
  }
  // As a search word, q returns to the list menu without the closing lines, so no Enter is queued
  // for them.
  EXPECT_EQ(Listed(directory.path(), clock, {"4", "q"}, {}, false), std::vector<int>{});
}

TEST_F(ListingTest, TheListingShowsTheSaleEndDayFirst) {
  ProductRecord p = Product("KT-7", "Acme", "A red kite", "Toys");
  p.weightOunces = 12;
  p.amount = 19.95;
  p.inventory = malldata::kUnlimitedInventory;
  p.onSale = 'Y';
  p.salePrice = .5;
  p.saleEnd = malldata::DayNumber(1995, 6, 15);
  ShowProduct(screen, 7, p);
  // Only trailing blanks go; those in front of numbers stay and are part of what is compared.
  auto row = [&](int r) { return platform::TrimRight(screen.cells().RowText(r)); };
  EXPECT_EQ(row(2), "  LISTING PRODUCT FILE | Record #  7");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "Product Stock # : KT-7");
  EXPECT_EQ(row(5), "Product Department : Toys");
  EXPECT_EQ(row(6), "Product Vendor : Acme");
  EXPECT_EQ(row(7), "Product Description:");
  EXPECT_EQ(row(8), "A red kite");
  // The description always takes five rows, 8 to 12, even with one line filled, so the weight
  // comes on row 13.
  EXPECT_EQ(row(13), "Weight :  12");
  EXPECT_EQ(row(14), "Amount : $ 19.95");
  EXPECT_EQ(row(15), "Number in Inventory :  9999999999");
  EXPECT_EQ(row(16), "Is This a Sales Item : Y");
  EXPECT_EQ(row(17), "Product Sale Price if Sale Item : .5");
  EXPECT_EQ(row(18), "End of Sale if Sale Item : 15/ 6/ 1995");
  EXPECT_EQ(screen.ReadAttr(4, 1), platform::MakeAttr(1, 7));    // label
  // The label "Product Stock # : " is 18 characters long, which puts the first character of the
  // value in column 19.
  EXPECT_EQ(screen.ReadAttr(4, 19), platform::MakeAttr(4, 7));   // value
  // The far corner holds no text, so its colour shows that the background reaches the screen's
  // edge.
  EXPECT_EQ(screen.ReadAttr(25, 80), platform::MakeAttr(4, 7));  // the whole screen grey
}

}  // namespace
}  // namespace stocker::testing
