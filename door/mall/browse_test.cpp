// Product browsing: the product screen, forward and reverse through a department, one product
// by number, and the keyword search.
#include "door/mall/browse.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/goldenscreen_testing.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

using platform::FitText;

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
  }
  // The stock numbers of the product screens in `sent`, in order.
  static std::vector<std::string> Shown(const std::string& sent) {
    std::vector<std::string> stock;
    const std::string marker = At(3, 10) + Ansi(4, 7);
    for (size_t at = sent.find(marker); at != std::string::npos; at = sent.find(marker, at + 1))
      stock.push_back(platform::TrimRight(sent.substr(at + marker.size(), 10)));
    return stock;
  }
  MallDir mall;
};

TEST_F(BrowseTest, ProductScreenWritesEveryFieldAtItsPlaceOverTheTemplate) {
  AddToyBarn(mall);
  DoorRun run(mall, IntoTheStore({Keys("3"), Keys("1\r"), Keys("x"), Enter(), Keys("3"),
                                  Keys("3\r"), Keys("x"), Enter(), Keys("3"), Keys("4\r"),
                                  Keys("x"), Enter(), Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 18u);
  const std::string& wagon = run.snapshots[6].sent;
  const size_t shown = wagon.find("[order.ans]");
  ASSERT_NE(shown, std::string::npos);
  const std::string fields = wagon.substr(shown);
  EXPECT_NE(fields.find(Placed("", 21, 11, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(FitText("TOYS", 30), 22, 14, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(FitText("Toy Barn", 28), 22, 52, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(FitText("T1", 10), 3, 10, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(FitText("Acme", 30), 3, 34, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(FitText("Red wagon", 80), 11, 1, 4, 7)), std::string::npos);
  for (int row = 12; row <= 15; ++row)
    EXPECT_NE(fields.find(Placed(std::string(80, ' '), row, 1, 4, 7)), std::string::npos) << row;
  EXPECT_NE(fields.find(Placed(" 1", 7, 34, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(" 10", 7, 11, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(" 5", 7, 64, 4, 7)), std::string::npos);
  EXPECT_NE(fields.find(Placed(" 0", 19, 55, 4, 7)), std::string::npos);
  EXPECT_EQ(fields.find("SALE!"), std::string::npos);
  EXPECT_NE(fields.find(At(21, 2) + "\x1b[0;30;40m\x1b[0m"), std::string::npos);

  // On sale until tomorrow: "SALE!" and the sale price; a sale that ends today is over.
  const std::string& kite = run.snapshots[10].sent;
  EXPECT_NE(kite.find(Placed("SALE!", 7, 2, 12, 7)), std::string::npos);
  EXPECT_NE(kite.find(Placed(" 3.5", 7, 11, 4, 7)), std::string::npos);
  const std::string& ball = run.snapshots[14].sent;
  EXPECT_EQ(ball.find("SALE!"), std::string::npos);
  EXPECT_NE(ball.find(Placed(" 2", 7, 11, 4, 7)), std::string::npos);
}

TEST_F(BrowseTest, ForwardThroughTheDepartmentWithItsCounts) {
  AddToyBarn(mall);
  DoorRun run(mall, IntoTheStore({Keys("1"), Keys("1\r"), Keys("n"), Keys("x"), Idle(181), Enter(),
                                  Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 12u);
  const std::string& heading = run.snapshots[5].sent;
  EXPECT_NE(heading.find(Ansi(15, 0) + " Viewing Products in \x1b[0m" + Ansi(12, 0) + "TOYS"),
            std::string::npos);
  // The department's count, the store's range and the question of where to start.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(
      run.snapshots[5].screen, "door/mall/testdata/department.screen", 1, 23));
  // Products 1, 3 ("toys" matches TOYS) and 4; the book is passed; the time-out moves on.
  EXPECT_EQ(Shown(run.SentFrom(6)), (std::vector<std::string>{"T1", "T2", "T3"}));
  EXPECT_NE(run.snapshots[9].sent.find(Ansi(12, 0) + "End Of Products"), std::string::npos);
  EXPECT_NE(run.snapshots[10].sent.find("Current Store: "), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(BrowseTest, ReverseFromTheLastProductStopsAtQ) {
  AddToyBarn(mall);
  DoorRun run(mall, IntoTheStore({Keys("2"), Keys("4\r"), Keys("n"), Keys("q"), Enter(), Keys("2"),
                                  Keys("2\r"), Enter(), Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), 14u);
  EXPECT_EQ(RowText(run.snapshots[5].screen, 1),
            " Viewing Products in TOYS Department In REVERSE Order");
  EXPECT_EQ(RowText(run.snapshots[5].screen, 9),
            " Input Product Number from 1 to  4 To Start Viewing in REVERSE Order :");
  EXPECT_EQ(Shown(run.snapshots[6].sent + run.snapshots[7].sent),
            (std::vector<std::string>{"T3", "T2"}));
  EXPECT_NE(run.snapshots[8].sent.find(Ansi(12, 0) + "End Of Products Items"), std::string::npos);
  // From product 2 (a book) down: only product 1 of the department shows.
  EXPECT_EQ(Shown(run.snapshots[11].sent), (std::vector<std::string>{"T1"}));
}

TEST_F(BrowseTest, ProductNumbersRoundHalfToEvenAndOutsideTheRangeAreRefused) {
  AddToyBarn(mall);
  struct Case {
    std::string typed;
    std::string shown;  // empty: " NO SUCH RECORD "
  };
  const Case cases[] = {{"1.5", "B1"}, {"2.5", "B1"},      {"3.5", "T3"}, {"  4", "T3"},
                        {"abc", ""},   {"0", ""},          {"5", ""},     {"-1", ""},
                        {"99999", ""}, {"9999999999", ""}, {"", ""}};
  // Ten digits fill the field, which ends by itself; the Enter typed after them is not the
  // answer to the store's menu that follows.
  for (const Case& c : cases) {
    MallDir fresh;
    fresh.WriteDropFiles();
    fresh.WriteScreenFiles();
    AddToyBarn(fresh);
    std::vector<Step> steps{Keys("3"), Keys(c.typed + "\r")};
    if (!c.shown.empty()) steps.insert(steps.end(), {Keys("x"), Enter()});
    steps.insert(steps.end(), {Keys("9"), Keys("Q")});
    DoorRun run(fresh, IntoTheStore(steps));
    ASSERT_FALSE(run.scriptUsedUp) << c.typed;
    const std::string after = run.snapshots[6].sent;
    if (c.shown.empty()) {
      EXPECT_NE(after.find(Ansi(12, 0) + " NO SUCH RECORD "), std::string::npos) << c.typed;
      EXPECT_TRUE(Shown(after).empty()) << c.typed;
    } else {
      EXPECT_EQ(Shown(after), std::vector<std::string>{c.shown}) << c.typed;
    }
  }
}

TEST_F(BrowseTest, ProductNumbersBeyondSixteenBitsReachTheirProducts) {
  AddToyBarn(mall);
  std::filesystem::resize_file(mall.File("SHOP1.DPT"), 40000 * malldata::kProductRecordSize);
  ASSERT_TRUE(malldata::WriteProduct(mall.File("SHOP1.DPT"), 35000,
                                     MakeProduct("FAR", "TOYS", "Far away", 1.0))
                  .ok());
  DoorRun run(mall,
              IntoTheStore({Keys("3"), Keys("35000\r"), Keys("x"), Enter(), Keys("9"), Keys("Q")}));
  ASSERT_FALSE(run.scriptUsedUp);
  EXPECT_NE(run.snapshots[5].sent.find(" 40000"), std::string::npos);
  EXPECT_EQ(Shown(run.snapshots[6].sent), std::vector<std::string>{"FAR"});
}

TEST_F(BrowseTest, ShowOneProductScreenTexts) {
  AddToyBarn(mall);
  DoorRun run(mall,
              IntoTheStore({Keys("3"), Keys("2\r"), Keys("x"), Enter(), Keys("9"), Keys("Q")}));
  const std::string& ask = run.snapshots[5].sent;
  EXPECT_NE(ask.find(At(1, 21) + Ansi(11, 1) + "Reading / Scanning Individual Products"),
            std::string::npos);
  EXPECT_NE(ask.find(At(12, 2) + Ansi(3, 0) + "Products range from "), std::string::npos);
  EXPECT_EQ(RowText(run.snapshots[5].screen, 13), " Input INDIVIDUAL Product Number To Read :");
  // Any department; afterwards a cleared screen and a pause.
  EXPECT_EQ(Shown(run.snapshots[6].sent), std::vector<std::string>{"B1"});
  EXPECT_NE(run.snapshots[7].sent.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(run.snapshots[7].sent.find("ENTER"), std::string::npos);
}

TEST_F(BrowseTest, KeywordSearchOverTheJoinedDescriptions) {
  auto products = ToyBarnProducts();
  // "CDEF" spans two lines only when the first fills all 80 characters.
  products[0].description[0] = std::string(77, 'x') + "ABC";
  products[0].description[1] = FitText("DEF", 80);
  products[1].description[0] = FitText("ABC", 80);
  products[1].description[1] = FitText("DEF", 80);
  AddToyBarn(mall, products);
  DoorRun run(
      mall, IntoTheStore(
                {Keys("4"), Keys("cdef\r"), Keys("x"), Enter(),     Keys("4"), Keys("bLuE kItE\r"),
                 Keys("x"), Enter(),        Keys("4"), Keys("\r"),  Keys("x"), Keys("x"),
                 Keys("q"), Enter(),        Keys("4"), Keys("q\r"), Keys("4"), Keys("zebra\r"),
                 Enter(),   Keys("9"),      Keys("Q")}));
  ASSERT_FALSE(run.scriptUsedUp);
  ASSERT_EQ(run.snapshots.size(), 25u);
  const std::string& ask = run.snapshots[5].sent;
  EXPECT_NE(ask.find(At(1, 15) + Ansi(12, 1) + "Reading / Scanning Products by Global Search Word"),
            std::string::npos);
  EXPECT_NE(ask.find(Ansi(15, 0) + "Enter Global SearchWord to Find in Description of Product : "),
            std::string::npos);
  EXPECT_EQ(Shown(run.snapshots[6].sent), std::vector<std::string>{"T1"});
  EXPECT_EQ(Shown(run.snapshots[10].sent), std::vector<std::string>{"T2"});
  // The empty word matches every product; "q" at the third ends the search.
  EXPECT_EQ(Shown(run.snapshots[14].sent + run.snapshots[15].sent + run.snapshots[16].sent),
            (std::vector<std::string>{"T1", "B1", "T2"}));
  EXPECT_TRUE(Shown(run.snapshots[17].sent).empty());
  // "Q" goes straight back to the order menu; no match shows nothing but the pause.
  EXPECT_NE(run.snapshots[20].sent.find("Current Store: "), std::string::npos);
  EXPECT_TRUE(Shown(run.snapshots[22].sent).empty());
  EXPECT_NE(run.snapshots[22].sent.find("ENTER"), std::string::npos);
}

TEST_F(BrowseTest, MissingProductFileIsAnEmptyStoreAndIsNotCreated) {
  AddToyBarn(mall, {});
  DoorRun run(mall, IntoTheStore({Keys("1"), Keys("1\r"), Keys("4"), Keys("\r"), Enter(), Keys("9"),
                                  Keys("Q")}));
  ASSERT_FALSE(run.scriptUsedUp);
  EXPECT_EQ(RowText(run.snapshots[5].screen, 4),
            " There are currently  0 Products in Department TOYS");
  EXPECT_EQ(RowText(run.snapshots[5].screen, 7), " Total Products in Toy Barn Range from  1 to  0");
  EXPECT_NE(run.snapshots[6].sent.find(" NO SUCH RECORD "), std::string::npos);
  EXPECT_TRUE(Shown(run.snapshots[8].sent).empty());
  EXPECT_FALSE(mall.Exists("SHOP1.DPT"));
}

TEST_F(BrowseTest, ADepartmentWithoutProductsShowsOnlyClearedScreens) {
  AddToyBarn(mall);
  DoorRun run(mall, IntoTheStore({Keys("5"), Keys("garden\r"), Keys("1"), Keys("1\r"), Enter(),
                                  Keys("9"), Keys("Q")}));
  ASSERT_FALSE(run.scriptUsedUp);
  EXPECT_EQ(RowText(run.snapshots[7].screen, 4),
            " There are currently  0 Products in Department GARDEN");
  EXPECT_TRUE(Shown(run.snapshots[8].sent).empty());
  EXPECT_NE(run.snapshots[8].sent.find("End Of Products"), std::string::npos);
}

TEST(ProductReader, ReadsEveryRecordAndACutLastOneWithZeros) {
  MallDir mall;
  std::string bytes;
  for (int i = 1; i <= 300; ++i)
    bytes += malldata::SerializeProduct(MakeProduct("P" + std::to_string(i), "D", "d", i));
  bytes.resize(bytes.size() - 200);  // the last record is cut short
  mall.Write("X.DPT", bytes);
  platform::TestClock clock;
  platform::NoLinePort noLine;
  platform::LocalConsole console;
  platform::TestProcesses processes;
  portico::Session session(
      {.clock = clock, .port = noLine, .console = console, .processes = processes});
  ProductReader reader(session, platform::DosPath(mall.File("X.DPT")));
  ASSERT_EQ(reader.count(), 300);
  for (int i : {1, 128, 129, 300, 299, 2, 170, 42}) {
    auto product = reader.Read(i);
    EXPECT_EQ(platform::TrimRight(product.stockNumber), "P" + std::to_string(i)) << i;
    EXPECT_EQ(product.amount, i == 300 ? 0.0 : i) << i;
  }
  EXPECT_EQ(reader.Read(300).saleStart, 0.0);
}

}  // namespace
}  // namespace mall::testing
