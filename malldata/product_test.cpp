#include "malldata/product.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "malldata/malldata_testing.h"
#include "malldata/numbers.h"
#include "malldata/store.h"
#include "platform/text.h"

namespace malldata {
namespace {

using testing::Bytes;
using testing::Place;

// Builds one record byte by byte, without SerializeProduct, so the expected layout does not depend
// on the code under test. Numbers are little-endian and packed: the one-byte flag at 488 puts the
// doubles after it at odd offsets (489, 497, 505). Bytes not placed stay blank, which is also how
// empty text fields are stored.
std::string ProductFixture() {
  std::string r(513, ' ');
  Place(r, 0, "BK-001");
  Place(r, 10, "Fiction");
  Place(r, 40, "Acme Press");
  Place(r, 70, "A novel of the sea");
  Place(r, 390, "last line");
  Place(r, 470, Bytes({0x0C, 0x00}));                                      // 12 oz
  Place(r, 472, Bytes({0x33, 0x33, 0x33, 0x33, 0x33, 0xF3, 0x33, 0x40}));  // 19.95
  Place(r, 480, Bytes({0x00, 0x00, 0xF8, 0x1F, 0x5F, 0xA0, 0x02, 0x42}));  // 9999999999
  Place(r, 488, "y");
  Place(r, 489, Bytes({0, 0, 0, 0, 0, 0, 0x29, 0x40}));        // 12.5
  Place(r, 497, Bytes({0, 0, 0, 0, 0xF4, 0xAF, 0x42, 0x41}));  // 2449384
  Place(r, 505, Bytes({0, 0, 0, 0, 0xE5, 0xAF, 0x42, 0x41}));  // 2449354
  return r;
}

TEST(ProductRecordTest, ParsesAndWritesTheHandBuiltRecord) {
  const std::string fixture = ProductFixture();
  Result<ProductRecord> p = ParseProduct(fixture);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->stockNumber, "BK-001    ");
  EXPECT_EQ(platform::TrimRight(p->department), "Fiction");
  EXPECT_EQ(platform::TrimRight(p->vendor), "Acme Press");
  EXPECT_EQ(platform::TrimRight(p->description[0]), "A novel of the sea");
  EXPECT_EQ(platform::TrimRight(p->description[4]), "last line");
  EXPECT_EQ(p->weightOunces, 12);
  EXPECT_EQ(p->amount, 19.95);
  EXPECT_EQ(p->inventory, kUnlimitedInventory);
  EXPECT_EQ(p->onSale, 'y');
  EXPECT_EQ(p->salePrice, 12.5);
  EXPECT_EQ(p->saleEnd, 2449384);
  EXPECT_EQ(p->saleStart, 2449354);
  EXPECT_EQ(SerializeProduct(*p), fixture);

  ProductRecord negative;
  negative.weightOunces = -2;
  EXPECT_EQ(SerializeProduct(negative).substr(470, 2), Bytes({0xFE, 0xFF}));
}

TEST(ProductRecordTest, SaleAppliesUntilTheDayBeforeSaleEnd) {
  ProductRecord p;
  p.amount = 10;
  p.salePrice = 7;
  p.onSale = 'y';
  const double today = DayNumber(1994, 1, 15);
  // The comparison is strict (saleEnd > today), so tomorrow as saleEnd keeps the sale on today,
  // while today as saleEnd has already ended it.
  p.saleEnd = today + 1;
  EXPECT_TRUE(IsOnSale(p, today));
  EXPECT_EQ(PriceInEffect(p, today), 7);
  p.saleEnd = today;
  EXPECT_FALSE(IsOnSale(p, today));
  EXPECT_EQ(PriceInEffect(p, today), 10);
  // With saleEnd far ahead, only the flag can turn the sale off here.
  p.onSale = 'N';
  p.saleEnd = today + 100;
  EXPECT_FALSE(IsOnSale(p, today));
}

class ProductFileTest : public testing::MallDirTest {
 protected:
  ProductRecord Product(const std::string& stock, const std::string& line1,
                        const std::string& line2 = "") {
    ProductRecord p;
    p.stockNumber = platform::FitText(stock, 10);
    p.description[0] = platform::FitText(line1, 80);
    p.description[1] = platform::FitText(line2, 80);
    p.inventory = 100;
    return p;
  }
};

// 513 is odd, so no length falls exactly halfway: 256 / 513 is just under a half and gives 0, 257
// / 513 is just over and gives 1. The last two cases repeat this after two whole records.
TEST_F(ProductFileTest, CountIsTheLengthOver513Rounded) {
  EXPECT_EQ(*ProductCount(In("NONE.DPT")), 0);
  struct Case {
    size_t length;
    int count;
  } cases[] = {{0, 0}, {256, 0}, {257, 1}, {513, 1}, {1026 + 256, 2}, {1026 + 257, 3}};
  for (const Case& c : cases) {
    WriteRaw("S.DPT", std::string(c.length, ' '));
    // The file is written as S.DPT and counted as s.dpt, so the expected counts also need the name
    // to be found whatever its case.
    EXPECT_EQ(*ProductCount(In("s.dpt")), c.count) << c.length;
  }
}

TEST_F(ProductFileTest, ReadWriteAppendByNumber) {
  EXPECT_EQ(*AppendProduct(In("SHOP1.DPT"), Product("A", "first")), 1);
  EXPECT_EQ(*AppendProduct(In("shop1.dpt"), Product("B", "second")), 2);
  ASSERT_TRUE(WriteProduct(In("SHOP1.DPT"), 1, Product("C", "replaced")).ok());
  EXPECT_EQ(platform::TrimRight(ReadProduct(In("SHOP1.DPT"), 1)->stockNumber), "C");
  EXPECT_EQ(platform::TrimRight(ReadProduct(In("SHOP1.DPT"), 2)->description[0]), "second");
  EXPECT_EQ(ReadRaw("SHOP1.DPT").size(), 1026u);
  for (int bad : {0, 3, -1}) {
    EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), bad).failure().code,
              platform::failure::kBadRecordNumber);
  }
  EXPECT_FALSE(WriteProduct(In("SHOP1.DPT"), 4, Product("D", "gap")).ok());

  // A last record cut short still reads, its missing bytes as zeros.
  WriteRaw("CUT.DPT", ProductFixture().substr(0, 480));
  Result<ProductRecord> cut = ReadProduct(In("CUT.DPT"), 1);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->weightOunces, 12);
  EXPECT_EQ(cut->inventory, 0);
}

TEST_F(ProductFileTest, InventoryUpdateChangesOnlyThatField) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  WriteRaw("UNL.DPT", ProductFixture());
  std::string before = ReadRaw("UNL.DPT");
  EXPECT_EQ(*UpdateInventory(In("unl.dpt"), 1, 3), kUnlimitedInventory - 3);
  std::string after = ReadRaw("UNL.DPT");
  // The inventory occupies bytes 480 to 487; comparing both sides of it shows that the update
  // writes those eight bytes and not the whole record.
  EXPECT_EQ(after.substr(0, 480), before.substr(0, 480));
  EXPECT_EQ(after.substr(488), before.substr(488));
  EXPECT_EQ(ReadProduct(In("UNL.DPT"), 1)->inventory, 9999999996.0);
  for (int bad : {2, 0, -1}) {
    EXPECT_EQ(UpdateInventory(In("UNL.DPT"), bad, 1).failure().code,
              platform::failure::kBadRecordNumber)
        << bad;
  }
  // The file is opened for update without being created, so a missing file is reported before the
  // product number is looked at.
  EXPECT_EQ(UpdateInventory(In("NONE.DPT"), 1, 1).failure().code, platform::failure::kFileNotFound);
}

// Two nodes ordering the same product at once: every update survives.
TEST_F(ProductFileTest, TwoNodesNeverLoseAnInventoryUpdate) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
  constexpr int kOrdersPerNode = 300;
  std::vector<pid_t> nodes;
  for (int node = 0; node < 2; ++node) {
    // Each node is a process of its own that opens and locks the file anew for every update, so
    // the two compete for the record lock as separate programs would.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kOrdersPerNode; ++i) {
        if (!UpdateInventory(In("SHOP1.DPT"), 2, 1).ok()) _exit(1);
      }
      // _exit ends the child at once; returning instead would let it carry on with the rest of the
      // test run as a second copy of the parent.
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // UpdateInventory has no lower bound, so 100 less 600 orders must come to exactly -500. A lost
  // update would leave a higher number.
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 2)->inventory, 100 - 2 * kOrdersPerNode);
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 1)->inventory, 100);
}

TEST_F(ProductFileTest, TakeStockChecksAndTakesUnderOneLock) {
  WriteRaw("UNL.DPT", ProductFixture());  // unlimited stock
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  auto two = Product("B", "second");
  two.inventory = 2;
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), two).ok());
  struct Case {
    double quantity;
    double needed;  // the quantity as typed, before rounding
    bool taken;
    double inventory;  // afterwards
  };
  // The rows run in order against the same product, so each starts from the stock the row before
  // left: 2, 2, 2, then 1, then 0.
  const Case cases[] = {
      {2, 2.4, false, 2},                                     // the check is on the typed value
      {3, 2.5, false, 2},                                     // and on the rounded one
      {1, 1.4, true, 1},  {1, 1, true, 0}, {1, 1, false, 0},  // none left
  };
  for (const Case& c : cases) {
    Result<StockTaken> taken = TakeStock(In("SHOP1.DPT"), 2, c.quantity, c.needed);
    // Too little stock is a normal result with taken false and the stock found, not a failure.
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken->taken, c.taken) << c.needed;
    EXPECT_EQ(taken->inventory, c.inventory) << c.needed;
    EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 2)->inventory, c.inventory) << c.needed;
  }
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 1)->inventory, 100);
  // Unlimited stock is taken from like any other.
  EXPECT_EQ(TakeStock(In("UNL.DPT"), 1, 32767, 32767)->inventory, kUnlimitedInventory - 32767);
  // Product 3 of a two-product file is a failure, unlike a stock that is too small.
  EXPECT_EQ(TakeStock(In("SHOP1.DPT"), 3, 1, 1).failure().code,
            platform::failure::kBadRecordNumber);
  EXPECT_EQ(TakeStock(In("NONE.DPT"), 1, 1, 1).failure().code, platform::failure::kFileNotFound);
}

// A product file replaced or edited while the caller looked: the stock is taken only from the
// product chosen at the price shown; otherwise the product is gone and nothing is written.
TEST_F(ProductFileTest, TakeStockTakesOnlyFromTheProductChosenAtThePriceShown) {
  auto pencils = Product("PENCIL", "Pencil set");
  pencils.amount = 1;
  auto watch = Product("WATCH", "Gold watch");
  watch.amount = 900;
  watch.inventory = 1;
  auto onSale = Product("KITE", "Kite");
  onSale.amount = 4;
  onSale.onSale = 'Y';
  onSale.salePrice = 3.5;
  onSale.saleEnd = 1000;
  const ChosenProduct pencilAtOne{.stockNumber = pencils.stockNumber, .price = 1, .today = 900};
  struct Case {
    std::string what;
    std::vector<ProductRecord> file;  // SHOP1.DPT as it is when the order is taken
    int number;
    ChosenProduct chosen;
    bool taken;
  };
  const std::vector<Case> cases{
      {"the product as shown", {pencils, watch}, 1, pencilAtOne, true},
      {"another product under the number", {watch, pencils}, 1, pencilAtOne, false},
      {"the file shorter than the number", {watch}, 2, pencilAtOne, false},
      {"a new price",
       {[&] {
         auto p = pencils;
         p.amount = 2;
         return p;
       }()},
       1,
       pencilAtOne,
       false},
      {"the sale price in effect",
       {onSale},
       1,
       {.stockNumber = onSale.stockNumber, .price = 3.5, .today = 999},
       true},
      {"the sale over since the caller looked",
       {onSale},
       1,
       {.stockNumber = onSale.stockNumber, .price = 3.5, .today = 1000},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    for (const ProductRecord& p : c.file) bytes += SerializeProduct(p);
    WriteRaw("SHOP1.DPT", bytes);
    Result<StockTaken> taken = TakeStock(In("SHOP1.DPT"), c.number, 1, 1, c.chosen);
    ASSERT_TRUE(taken.ok()) << taken.failure().detail;
    EXPECT_EQ(taken->taken, c.taken);
    EXPECT_EQ(taken->gone, !c.taken);
    if (!c.taken) {
      EXPECT_EQ(ReadRaw("SHOP1.DPT"), bytes);  // nothing written
    }
  }
  // A product file no longer there holds no product either.
  Result<StockTaken> none = TakeStock(In("NONE.DPT"), 1, 1, 1, pencilAtOne);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->gone);
}

TEST_F(ProductFileTest, ReturnStockFindsTheProductByItsStockNumber) {
  auto a = Product("A", "first");
  auto b = Product("B", "second");
  WriteRaw("SHOP1.DPT", SerializeProduct(a) + SerializeProduct(b));
  // At the number given, and where the product has moved to.
  EXPECT_TRUE(*ReturnStock(In("SHOP1.DPT"), 2, b.stockNumber, 5));
  EXPECT_TRUE(*ReturnStock(In("SHOP1.DPT"), 1, b.stockNumber, 2));
  EXPECT_TRUE(*ReturnStock(In("SHOP1.DPT"), 0, a.stockNumber, 1));
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 1)->inventory, 101);
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 2)->inventory, 107);
  // A product no longer in the file, and a file no longer there, take nothing back.
  const std::string before = ReadRaw("SHOP1.DPT");
  EXPECT_FALSE(*ReturnStock(In("SHOP1.DPT"), 2, platform::FitText("GONE", 10), 1));
  EXPECT_FALSE(*ReturnStock(In("SHOP1.DPT"), 9, platform::FitText("GONE", 10), 1));
  EXPECT_EQ(ReadRaw("SHOP1.DPT"), before);
  EXPECT_FALSE(*ReturnStock(In("NONE.DPT"), 1, a.stockNumber, 1));
}

// Two nodes taking one item at a time from a stock of 100, 160 tries each: 100 are taken.
TEST_F(ProductFileTest, TwoNodesTakingStockNeverGoBelowZero) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  // The child hands its count back as its exit status, which keeps only 8 bits. 160 fits and stays
  // clear of 255, the value kept for errors, so raising this to 255 or more would break the test.
  constexpr int kTriesPerNode = 160;
  std::vector<pid_t> nodes;
  for (int node = 0; node < 2; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int taken = 0;
      for (int i = 0; i < kTriesPerNode; ++i) {
        Result<StockTaken> t = TakeStock(In("SHOP1.DPT"), 1, 1, 1);
        if (!t.ok() || t->inventory < 0) _exit(255);
        taken += t->taken;
      }
      _exit(taken);
    }
    nodes.push_back(pid);
  }
  int taken = 0;
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255);
    taken += WEXITSTATUS(status);
  }
  // The 320 tries far exceed the stock, so the sum is 100 only if each item went to one node and
  // the rest were refused.
  EXPECT_EQ(taken, 100);
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 1)->inventory, 0);
}

TEST_F(ProductFileTest, KeywordScanMatchesDescriptionsWithoutCase) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "A Red Kite")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("KITE", "blue ball")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("C", "green", "kites for all")).ok());
  // A word across two lines matches only when the first line fills all 80 characters.
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("D", "sky ki", "te")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("E", std::string(78, '.') + "ki", "te")).ok());

  auto matches = [&](std::string_view word) {
    std::vector<int> found;
    Status s = KeywordScan(In("shop1.DPT"), word, [&](int n, const ProductRecord& p) {
      // The matcher for a product in memory must agree with the test the scan makes on the raw
      // record bytes.
      EXPECT_TRUE(MatchesKeyword(p, word));
      found.push_back(n);
      return true;
    });
    EXPECT_TRUE(s.ok());
    return found;
  };
  EXPECT_EQ(matches("KITE"), (std::vector<int>{1, 3, 5}));  // the stock number is not searched
  EXPECT_EQ(matches(""), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(matches("NOTHING"), std::vector<int>{});
  EXPECT_EQ(*CountKeywordMatches(In("SHOP1.DPT"), "KITE"), 3);
  EXPECT_EQ(*CountKeywordMatches(In("NONE.DPT"), ""), 0);

  // Stopping ends the scan at once.
  int seen = 0;
  // The callback returns true for the first product and false for the second, so three of the five
  // are never handed on; a stopped scan still reports success.
  ASSERT_TRUE(
      KeywordScan(In("SHOP1.DPT"), "", [&](int, const ProductRecord&) { return ++seen < 2; }).ok());
  EXPECT_EQ(seen, 2);
}

TEST_F(ProductFileTest, KeywordScanSeesChangesMadeByAnOrderDuringTheScan) {
  for (int i = 0; i < 1100; ++i) {  // more than one read of records
    ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("P", "item")).ok());
  }
  std::vector<double> inventories;
  Status s = KeywordScan(In("SHOP1.DPT"), "ITEM", [&](int n, const ProductRecord& p) {
    inventories.push_back(p.inventory);
    // Ordering product n takes one off product n + 1 too (a test of freshness, not a rule).
    if (n < 1100) {
      EXPECT_TRUE(UpdateInventory(In("SHOP1.DPT"), n + 1, 1).ok());
    }
    return true;
  });
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(inventories.size(), 1100u);
  EXPECT_EQ(inventories[0], 100);
  EXPECT_EQ(inventories[1], 99);
  EXPECT_EQ(inventories[1099], 99);
}

TEST_F(ProductFileTest, EditorKeywordScanLooksInStockNumberVendorAndDescription) {
  ProductRecord kite = Product("KT-12", "A Red Kite");
  kite.vendor = platform::FitText("Skyward Toys", 30);
  kite.department = platform::FitText("Outdoor", 30);
  ProductRecord ball = Product("BL-7", "blue ball", "for the garden");
  ball.vendor = platform::FitText("Acme", 30);
  ball.department = platform::FitText("Toys", 30);
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), kite).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), ball).ok());

  struct Case {
    std::string word;  // upper-cased, as the editor passes it
    std::vector<int> found;
  } cases[] = {
      {"KT-12", {1}},            // stock number
      {"ACME", {2}},             // vendor
      {"TOYS", {1}},             // vendor only: ball's department "Toys" is not searched
      {"OUTDOOR", {}},           // the department is not searched
      {"RED KITE", {1}},         // description, any case
      {"BL-7       ACME", {2}},  // the blank between stock number and vendor
      {"BALL" + std::string(71, ' ') + " FOR", {2}},  // lines joined by one blank
      {"", {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<int> found;
    ASSERT_TRUE(EditorKeywordScan(In("shop1.dpt"), c.word, [&](int n, const ProductRecord& p) {
                  EXPECT_TRUE(MatchesEditorKeyword(p, c.word));
                  found.push_back(n);
                  return true;
                }).ok());
    EXPECT_EQ(found, c.found) << c.word;
    EXPECT_EQ(*CountEditorKeywordMatches(In("SHOP1.DPT"), c.word),
              static_cast<int>(c.found.size()));
  }
  std::vector<int> all;
  ASSERT_TRUE(ScanProducts(In("SHOP1.DPT"), [&](int n, const ProductRecord&) {
                all.push_back(n);
                return true;
              }).ok());
  EXPECT_EQ(all, (std::vector<int>{1, 2}));
  EXPECT_TRUE(ScanProducts(In("NONE.DPT"), [](int, const ProductRecord&) { return true; }).ok());
}

// The scans look for the word in the file's bytes as they lie, several records at a time; a word
// counts only inside the search text of one product. Each case is one small product file of
// records placed byte by byte, so a word can run on from one field into the bytes after it.
TEST_F(ProductFileTest, KeywordScansFindAWordOnlyInsideOneProductsSearchText) {
  // A record of blanks with `text` placed at `offset`.
  auto record = [](std::initializer_list<std::pair<size_t, std::string>> placed) {
    std::string r(kProductRecordSize, ' ');
    for (const auto& [offset, text] : placed) Place(r, offset, text);
    return r;
  };
  constexpr size_t kStock = 0, kDepartment = 10, kVendor = 40, kLine1 = 70, kLine2 = 150,
                   kLine5 = 390, kWeight = 470, kSaleStart = 505;
  const std::string dots78(78, '.');
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::string word;  // upper-cased, as both callers pass it
    std::vector<int> door, editor;
  } cases[] = {
      {"a description in any case",
       {record({{kLine2, "A Red kIte"}}), record({{kLine1, "kites"}})},
       "KITE",
       {1, 2},
       {1, 2}},
      {"the stock number and vendor are the editor's alone",
       {record({{kStock, "KITE-1"}}), record({{kVendor, "Kite Works"}})},
       "KITE",
       {},
       {1, 2}},
      {"the department is searched by neither", {record({{kDepartment, "Kites"}})}, "KITE", {}, {}},
      {"across two lines: the door joins them as they are, the editor with a blank",
       {record({{kLine1, dots78 + "ki"}, {kLine2, "te"}})},
       "KITE",
       {1},
       {}},
      {"the editor's blank between two lines",
       {record({{kLine1, dots78 + "ki"}, {kLine2, "te"}})},
       "KI TE",
       {},
       {1}},
      {"the editor's blank between vendor and description",
       {record({{kVendor + 28, "ki"}, {kLine1, "te"}})},
       "KI TE",
       {},
       {1}},
      {"from the vendor on into the description without the blank",
       {record({{kVendor + 28, "ki"}, {kLine1, "te"}})},
       "KITE",
       {},
       {}},
      {"from the stock number on into the department",
       {record({{kStock + 8, "ki"}, {kDepartment, "te"}})},
       "KITE",
       {},
       {}},
      // The weight's two bytes 0x53 0x43 read "SC".
      {"from the last line on into the weight",
       {record({{kLine5 + 76, "tele"}, {kWeight, "sc"}})},
       "TELESC",
       {},
       {}},
      {"from the end of one record on into the next",
       {record({{kSaleStart + 4, "TELE"}}), record({{kStock, "SCOPE"}}),
        record({{kLine5 + 71, "TELESCOPE"}})},
       "TELESCOPE",
       {3},
       {3}},
      {"bytes 0x20 apart that are no letters", {record({{kLine1, "one`s"}})}, "ONE@S", {}, {}},
      {"a PC accented letter keeps its case", {record({{kLine1, "caf\x82"}})}, "CAF\x90", {}, {}},
      {"a PC accented letter as itself", {record({{kLine1, "caf\x82"}})}, "CAF\x82", {1}, {1}},
      {"a word left in lower case is in no upper-cased text",
       {record({{kLine1, "kite"}})},
       "kite",
       {},
       {}},
      {"an empty word matches every product", {record({}), record({})}, "", {1, 2}, {1, 2}},
      {"a word of blanks", {record({{kStock, "ABCDEFGHIJ"}})}, " ", {1}, {1}},
  };
  for (const Case& c : cases) {
    std::string file;
    for (const std::string& r : c.records) file += r;
    WriteRaw("SHOP1.DPT", file);
    auto found = [&](auto scan) {
      std::vector<int> numbers;
      EXPECT_TRUE(scan(In("SHOP1.DPT"), c.word, [&](int n, const ProductRecord&) {
                    numbers.push_back(n);
                    return true;
                  }).ok());
      return numbers;
    };
    EXPECT_EQ(found(KeywordScan), c.door) << c.what;
    EXPECT_EQ(found(EditorKeywordScan), c.editor) << c.what;
    EXPECT_EQ(*CountKeywordMatches(In("SHOP1.DPT"), c.word), static_cast<int>(c.door.size()))
        << c.what;
    EXPECT_EQ(*CountEditorKeywordMatches(In("SHOP1.DPT"), c.word),
              static_cast<int>(c.editor.size()))
        << c.what;
    // The record tests on one product say the same.
    for (size_t i = 0; i < c.records.size(); ++i) {
      const ProductRecord product = *ParseProduct(c.records[i]);
      const int number = static_cast<int>(i) + 1;
      EXPECT_EQ(MatchesKeyword(product, c.word),
                std::count(c.door.begin(), c.door.end(), number) == 1)
          << c.what << ", product " << number;
      EXPECT_EQ(MatchesEditorKeyword(product, c.word),
                std::count(c.editor.begin(), c.editor.end(), number) == 1)
          << c.what << ", product " << number;
    }
  }
}

// The scans read a file some hundreds of products at a time: products on either side of where
// one read ends are found, and a last record cut short is searched with zero bytes for the rest
// when the count takes it in (more than half of it there), and not otherwise.
TEST_F(ProductFileTest, KeywordScansReachEveryProductTheCountTakesIn) {
  const std::string plain = SerializeProduct(Product("P", "plain"));
  const std::string kite = SerializeProduct(Product("P", "a kite"));
  std::string file;
  const std::vector<int> kites = {1, 1023, 1024, 1025, 2048, 2049, 2500};
  for (int n = 1; n <= 2500; ++n)
    file += std::count(kites.begin(), kites.end(), n) == 1 ? kite : plain;
  std::vector<int> kitesAndTheLast = kites;
  kitesAndTheLast.push_back(2501);
  struct Case {
    size_t tail;  // bytes of a product 2501 whose description begins "a kite"
    std::vector<int> found;
  } cases[] = {{0, kites}, {200, kites}, {300, kitesAndTheLast}};
  for (const Case& c : cases) {
    WriteRaw("BIG.DPT", file + kite.substr(0, c.tail));
    std::vector<int> found;
    ASSERT_TRUE(KeywordScan(In("BIG.DPT"), "KITE", [&](int n, const ProductRecord& p) {
                  if (n == 2501) {
                    EXPECT_EQ(p.inventory, 0) << "zero bytes past the end";
                  }
                  found.push_back(n);
                  return true;
                }).ok());
    EXPECT_EQ(found, c.found) << c.tail;
    EXPECT_EQ(*CountEditorKeywordMatches(In("BIG.DPT"), "KITE"), static_cast<int>(c.found.size()))
        << c.tail;
  }
}

// A product is in the current department when both names agree without trailing blanks and
// upper-cased; the match reads the record's field in place.
TEST_F(ProductFileTest, DepartmentMatchComparesTheFieldAsSameDepartmentDoes) {
  struct Case {
    std::string field;       // the product's department, padded to 30 by the record
    std::string department;  // the current department as held
    bool in;
  } cases[] = {
      {"Toys", "TOYS", true},
      {"toys", platform::FitText("Toys", 30), true},
      {"TOYS", "TOYS  ", true},
      {"Toys", " TOYS", false},  // leading blanks count
      {" Toys", "TOYS", false},
      {"Toy", "TOYS", false},
      {"Toys", "TOY", false},
      {"Toys & Games", "TOYS & GAMES", true},
      {"", "", true},  // a blank department and a blank name
      {"", "X", false},
      {std::string(30, 'z'), std::string(30, 'Z'), true},
      {std::string(29, 'z') + "y", std::string(30, 'Z'), false},  // the last byte of the field
      {std::string(30, 'z'), std::string(30, 'Z') + "Z", false},  // longer than the field
      {std::string(30, 'z'), std::string(30, 'Z') + "   ", true},
      {"a`b", "A@B", false},  // no letters: bytes 0x20 apart differ
      {"caf\x82", "CAF\x90", false},
      {"caf\x82", "CAF\x82", true},
      {std::string("to\0s", 4), std::string("TO\0S", 4), true},
  };
  for (const Case& c : cases) {
    ProductRecord p = Product("P", "thing");
    p.department = platform::FitText(c.field, 30);
    const std::string record = SerializeProduct(p);
    const DepartmentMatch match(c.department);
    EXPECT_EQ(match.Holds(record), c.in) << c.field << " / " << c.department;
    EXPECT_EQ(SameDepartment(p.department, c.department), c.in) << c.field << " / " << c.department;
    // The count over a file of this product between two of the blank department.
    WriteRaw("SHOP1.DPT",
             SerializeProduct(Product("A", "a")) + record + SerializeProduct(Product("B", "b")));
    auto open = platform::OpenExisting(In("SHOP1.DPT"), platform::Access::kRead);
    ASSERT_TRUE(open.ok());
    const int blankOnes = platform::TrimRight(c.department).empty() ? 2 : 0;
    EXPECT_EQ(*CountDepartmentProducts(*open, 3, match), (c.in ? 1 : 0) + blankOnes)
        << c.field << " / " << c.department;
  }
}

TEST_F(ProductFileTest, RewriteChangesOnlyItsRecord) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
  const std::string before = ReadRaw("SHOP1.DPT");
  ASSERT_TRUE(RewriteProduct(In("shop1.dpt"), 2, Product("B2", "changed")).ok());
  const std::string after = ReadRaw("SHOP1.DPT");
  EXPECT_EQ(after.substr(0, 513), before.substr(0, 513));
  EXPECT_EQ(after.substr(513), SerializeProduct(Product("B2", "changed")));
  // 3 is count + 1, which WriteProduct would accept as a new record; a rewrite takes only records
  // that exist.
  for (int bad : {0, 3, -1}) {
    EXPECT_EQ(RewriteProduct(In("SHOP1.DPT"), bad, Product("X", "x")).failure().code,
              platform::failure::kBadRecordNumber)
        << bad;
  }
  EXPECT_EQ(RewriteProduct(In("NONE.DPT"), 1, Product("X", "x")).failure().code,
            platform::failure::kFileNotFound);
}

// The owner's edit reads the record as the doors left it: stock a node took while the owner was
// typing stays taken, and only the field edited changes.
TEST_F(ProductFileTest, AnEditChangesOnlyItsFieldsOnTheRecordAsItIsNow) {
  ProductRecord shown = Product("A", "first");
  shown.inventory = 10;
  shown.amount = 5;
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("Z", "zeroth")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), shown).ok());
  ASSERT_TRUE(UpdateInventory(In("SHOP1.DPT"), 2, 3).ok());  // a door node's order meanwhile
  const std::string first = ReadRaw("SHOP1.DPT").substr(0, 513);
  ASSERT_TRUE(ChangeProduct(In("shop1.dpt"), 2, [](ProductRecord& p) { p.amount = 7.5; }).ok());
  const ProductRecord now = *ReadProduct(In("SHOP1.DPT"), 2);
  EXPECT_EQ(now.amount, 7.5);
  EXPECT_EQ(now.inventory, 7);
  ProductRecord expected = shown;
  expected.amount = 7.5;
  expected.inventory = 7;
  EXPECT_EQ(SerializeProduct(now), SerializeProduct(expected));
  EXPECT_EQ(ReadRaw("SHOP1.DPT").substr(0, 513), first);
  // A change that changes nothing writes the bytes found, byte for byte.
  WriteRaw("ODD.DPT", ProductFixture());
  ASSERT_TRUE(ChangeProduct(In("ODD.DPT"), 1, [](ProductRecord&) {}).ok());
  EXPECT_EQ(ReadRaw("ODD.DPT"), ProductFixture());
  EXPECT_EQ(ChangeProduct(In("SHOP1.DPT"), 3, [](ProductRecord&) {}).failure().code,
            platform::failure::kBadRecordNumber);
}

// A file size limit stands in for a full disk: a write past it stops part way.
class FileSizeLimit {
 public:
  // Going past the limit raises SIGXFSZ, which by default ends the process, so it is ignored
  // before the limit is set and the write fails with an error instead. Only the soft limit is
  // lowered: the hard one stays, so the destructor can raise the soft limit again without
  // privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(ProductFileTest, AFullDiskNeverLeavesHalfARecord) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  WriteRaw("CUT.DPT", ProductFixture() + ProductFixture().substr(0, 300));
  const std::string shop = ReadRaw("SHOP1.DPT");
  const std::string cut = ReadRaw("CUT.DPT");
  {
    // The limit of 713 lets 200 bytes of record 2 through in either file. In CUT.DPT, 813 bytes
    // long, bytes 713 to 812 are never overwritten, so putting back the first 200 restores the
    // record even while the limit holds.
    FileSizeLimit limit(513 + 200);
    EXPECT_FALSE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
    // Record 2 of CUT.DPT is 300 bytes; its rewrite stops at 713.
    EXPECT_FALSE(RewriteProduct(In("CUT.DPT"), 2, Product("C", "changed")).ok());
  }
  // Whole files are compared because the count would miss a leftover: 713 bytes still round to one
  // record.
  EXPECT_EQ(ReadRaw("SHOP1.DPT"), shop);
  EXPECT_EQ(ReadRaw("CUT.DPT"), cut);
  EXPECT_EQ(*ProductCount(In("SHOP1.DPT")), 1);
}

}  // namespace
}  // namespace malldata
