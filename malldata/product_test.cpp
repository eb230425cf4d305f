#include "malldata/product.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "malldata/malldata_testing.h"
#include "malldata/numbers.h"

namespace malldata {
namespace {

using testing::Bytes;
using testing::Place;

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
  EXPECT_EQ(TrimRight(p->department), "Fiction");
  EXPECT_EQ(TrimRight(p->vendor), "Acme Press");
  EXPECT_EQ(TrimRight(p->description[0]), "A novel of the sea");
  EXPECT_EQ(TrimRight(p->description[4]), "last line");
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
  p.saleEnd = today + 1;
  EXPECT_TRUE(IsOnSale(p, today));
  EXPECT_EQ(PriceInEffect(p, today), 7);
  p.saleEnd = today;
  EXPECT_FALSE(IsOnSale(p, today));
  EXPECT_EQ(PriceInEffect(p, today), 10);
  p.onSale = 'N';
  p.saleEnd = today + 100;
  EXPECT_FALSE(IsOnSale(p, today));
}

class ProductFileTest : public testing::MallDirTest {
 protected:
  ProductRecord Product(const std::string& stock, const std::string& line1,
                        const std::string& line2 = "") {
    ProductRecord p;
    p.stockNumber = FitText(stock, 10);
    p.description[0] = FitText(line1, 80);
    p.description[1] = FitText(line2, 80);
    p.inventory = 100;
    return p;
  }
};

TEST_F(ProductFileTest, CountIsTheLengthOver513Rounded) {
  EXPECT_EQ(*ProductCount(In("NONE.DPT")), 0);
  struct Case {
    size_t length;
    int count;
  } cases[] = {{0, 0}, {256, 0}, {257, 1}, {513, 1}, {1026 + 256, 2}, {1026 + 257, 3}};
  for (const Case& c : cases) {
    WriteRaw("S.DPT", std::string(c.length, ' '));
    EXPECT_EQ(*ProductCount(In("s.dpt")), c.count) << c.length;
  }
}

TEST_F(ProductFileTest, ReadWriteAppendByNumber) {
  EXPECT_EQ(*AppendProduct(In("SHOP1.DPT"), Product("A", "first")), 1);
  EXPECT_EQ(*AppendProduct(In("shop1.dpt"), Product("B", "second")), 2);
  ASSERT_TRUE(WriteProduct(In("SHOP1.DPT"), 1, Product("C", "replaced")).ok());
  EXPECT_EQ(TrimRight(ReadProduct(In("SHOP1.DPT"), 1)->stockNumber), "C");
  EXPECT_EQ(TrimRight(ReadProduct(In("SHOP1.DPT"), 2)->description[0]), "second");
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
  EXPECT_EQ(after.substr(0, 480), before.substr(0, 480));
  EXPECT_EQ(after.substr(488), before.substr(488));
  EXPECT_EQ(ReadProduct(In("UNL.DPT"), 1)->inventory, 9999999996.0);
  for (int bad : {2, 0, -1}) {
    EXPECT_EQ(UpdateInventory(In("UNL.DPT"), bad, 1).failure().code,
              platform::failure::kBadRecordNumber)
        << bad;
  }
  EXPECT_EQ(UpdateInventory(In("NONE.DPT"), 1, 1).failure().code, platform::failure::kFileNotFound);
}

// Two nodes ordering the same product at once: every update survives.
TEST_F(ProductFileTest, TwoNodesNeverLoseAnInventoryUpdate) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
  constexpr int kOrdersPerNode = 300;
  std::vector<pid_t> nodes;
  for (int node = 0; node < 2; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kOrdersPerNode; ++i) {
        if (!UpdateInventory(In("SHOP1.DPT"), 2, 1).ok()) _exit(1);
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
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
  const Case cases[] = {
      {2, 2.4, false, 2},                                     // the check is on the typed value
      {3, 2.5, false, 2},                                     // and on the rounded one
      {1, 1.4, true, 1},  {1, 1, true, 0}, {1, 1, false, 0},  // none left
  };
  for (const Case& c : cases) {
    Result<StockTaken> taken = TakeStock(In("SHOP1.DPT"), 2, c.quantity, c.needed);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken->taken, c.taken) << c.needed;
    EXPECT_EQ(taken->inventory, c.inventory) << c.needed;
    EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 2)->inventory, c.inventory) << c.needed;
  }
  EXPECT_EQ(ReadProduct(In("SHOP1.DPT"), 1)->inventory, 100);
  // Unlimited stock is taken from like any other.
  EXPECT_EQ(TakeStock(In("UNL.DPT"), 1, 32767, 32767)->inventory, kUnlimitedInventory - 32767);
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
  EXPECT_FALSE(*ReturnStock(In("SHOP1.DPT"), 2, FitText("GONE", 10), 1));
  EXPECT_FALSE(*ReturnStock(In("SHOP1.DPT"), 9, FitText("GONE", 10), 1));
  EXPECT_EQ(ReadRaw("SHOP1.DPT"), before);
  EXPECT_FALSE(*ReturnStock(In("NONE.DPT"), 1, a.stockNumber, 1));
}

// Two nodes taking one item at a time from a stock of 100, 160 tries each: 100 are taken.
TEST_F(ProductFileTest, TwoNodesTakingStockNeverGoBelowZero) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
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
  ASSERT_TRUE(
      KeywordScan(In("SHOP1.DPT"), "", [&](int, const ProductRecord&) { return ++seen < 2; }).ok());
  EXPECT_EQ(seen, 2);
}

TEST_F(ProductFileTest, KeywordScanSeesChangesMadeByAnOrderDuringTheScan) {
  for (int i = 0; i < 300; ++i) {  // more than one buffer of records
    ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("P", "item")).ok());
  }
  std::vector<double> inventories;
  Status s = KeywordScan(In("SHOP1.DPT"), "ITEM", [&](int n, const ProductRecord& p) {
    inventories.push_back(p.inventory);
    // Ordering product n takes one off product n + 1 too (a test of freshness, not a rule).
    if (n < 300) {
      EXPECT_TRUE(UpdateInventory(In("SHOP1.DPT"), n + 1, 1).ok());
    }
    return true;
  });
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(inventories.size(), 300u);
  EXPECT_EQ(inventories[0], 100);
  EXPECT_EQ(inventories[1], 99);
  EXPECT_EQ(inventories[299], 99);
}

TEST_F(ProductFileTest, EditorKeywordScanLooksInStockNumberVendorAndDescription) {
  ProductRecord kite = Product("KT-12", "A Red Kite");
  kite.vendor = FitText("Skyward Toys", 30);
  kite.department = FitText("Outdoor", 30);
  ProductRecord ball = Product("BL-7", "blue ball", "for the garden");
  ball.vendor = FitText("Acme", 30);
  ball.department = FitText("Toys", 30);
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

TEST_F(ProductFileTest, RewriteChangesOnlyItsRecord) {
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("A", "first")).ok());
  ASSERT_TRUE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
  const std::string before = ReadRaw("SHOP1.DPT");
  ASSERT_TRUE(RewriteProduct(In("shop1.dpt"), 2, Product("B2", "changed")).ok());
  const std::string after = ReadRaw("SHOP1.DPT");
  EXPECT_EQ(after.substr(0, 513), before.substr(0, 513));
  EXPECT_EQ(after.substr(513), SerializeProduct(Product("B2", "changed")));
  for (int bad : {0, 3, -1}) {
    EXPECT_EQ(RewriteProduct(In("SHOP1.DPT"), bad, Product("X", "x")).failure().code,
              platform::failure::kBadRecordNumber)
        << bad;
  }
  EXPECT_EQ(RewriteProduct(In("NONE.DPT"), 1, Product("X", "x")).failure().code,
            platform::failure::kFileNotFound);
}

// A file size limit stands in for a full disk: a write past it stops part way.
class FileSizeLimit {
 public:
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
    FileSizeLimit limit(513 + 200);
    EXPECT_FALSE(AppendProduct(In("SHOP1.DPT"), Product("B", "second")).ok());
    // Record 2 of CUT.DPT is 300 bytes; its rewrite stops at 713.
    EXPECT_FALSE(RewriteProduct(In("CUT.DPT"), 2, Product("C", "changed")).ok());
  }
  EXPECT_EQ(ReadRaw("SHOP1.DPT"), shop);
  EXPECT_EQ(ReadRaw("CUT.DPT"), cut);
  EXPECT_EQ(*ProductCount(In("SHOP1.DPT")), 1);
}

}  // namespace
}  // namespace malldata
