// The shapes an upload must have to replace a store or product file, and the stock counts a
// product upload changes.
#include "malldata/uploads.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "malldata/malldata_testing.h"
#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/text.h"

namespace malldata {
namespace {

// A product that passes the upload check unless a test spoils it: the sale starts and ends on one
// day number well inside the range allowed.
ProductRecord Product(const std::string& stock, double inventory, double amount = 5) {
  ProductRecord p;
  p.stockNumber = platform::FitText(stock, 10);
  p.inventory = inventory;
  p.amount = amount;
  p.saleStart = p.saleEnd = 2449884;
  return p;
}

// Records back to back with nothing before or between them, so n products make n * 513 bytes.
std::string Products(const std::vector<ProductRecord>& products) {
  std::string bytes;
  for (const ProductRecord& p : products) bytes += SerializeProduct(p);
  return bytes;
}

// A store that is accepted as it stands; the charges not set here keep the defaults of
// StoreRecord.
std::string Store() {
  StoreRecord s;
  s.storeName = platform::FitText("Corner Books", 80);
  s.taxRate = 8;
  s.usPostalBase = 3.5;
  return SerializeStore(s);
}

// The tests work with files in the test's own folder, through In, WriteRaw and ReadRaw of the base
// class.
class UploadsTest : public testing::MallDirTest {};

TEST_F(UploadsTest, AStoreUploadIsOneStoreRecord) {
  // The size of this file is right, so it gets past the length check and is refused for its
  // number.
  StoreRecord badRate;
  badRate.taxRate = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;  // a part of the reason; empty: taken
  };
  // The padded store is 1254 + 26 = 1280 bytes, ten blocks of 128. The same 26 bytes as x are
  // content, so the full 1280 is reported. Three products are 1539 bytes, 285 more than a store
  // record: too many for padding, so the length is reported uncut.
  const Case cases[] = {
      {"a store file", Store(), ""},
      {"with XMODEM padding", Store() + std::string(26, '\x1a'), ""},
      {"with other bytes after it", Store() + std::string(26, 'x'), "has 1280"},
      {"a product file of two", Products({Product("A", 1), Product("B", 2)}), "has 1026"},
      {"a product file of three", Products({Product("A", 1), Product("B", 2), Product("C", 3)}),
       "has 1539"},
      {"cut short", Store().substr(0, 1200), "has 1200"},
      {"a rate that is no number", SerializeStore(badRate), "tax rate of (not a number)"},
  };
  for (const Case& c : cases) {
    WriteRaw("UP.STR", c.bytes);
    Result<std::string> problem = StoreUploadProblem(In("UP.STR"));
    // A refused file is still an ok result: the reason is its value, and a failure would mean the
    // file could not be read.
    ASSERT_TRUE(problem.ok()) << c.what;
    if (std::string_view(c.problem).empty()) {
      EXPECT_EQ(*problem, "") << c.what;
    } else {
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
      // Each refusal in this test is of the file's kind or shape, so the sentence must end in that
      // verdict as well as give its own reason.
      EXPECT_NE(problem->find("no store file"), std::string::npos) << c.what;
    }
  }
}

// A store file of the right shape whose numbers lie outside what ownerkit lets an owner give is
// refused too, with the range: such a tax rate or charge would end a caller's checkout.
TEST_F(UploadsTest, AStoreUploadHoldsItsNumbersToTheOwnersRanges) {
  struct Case {
    const char* what;
    // Each case names the one field it sets, so a single loop covers different numbers of the
    // record.
    double StoreRecord::*field;
    double value;
    const char* problem;  // a part of the reason; empty: taken
  };
  // 100 is accepted because the ends of a range belong to it. The values refused here are all far
  // below a trillion in size, so they pass the check for a file of another kind and it is the
  // owner's range that stops them.
  const Case cases[] = {
      {"the highest tax rate", &StoreRecord::taxRate, 100, ""},
      {"a tax rate of 99999%", &StoreRecord::taxRate, 99999, "A tax rate is a percentage"},
      {"a negative tax rate", &StoreRecord::taxRate, -1, "A tax rate is a percentage"},
      {"a C.O.D. charge", &StoreRecord::codExtra, 9999.99, ""},
      {"a C.O.D. charge of a billion", &StoreRecord::codExtra, 1e9, "A charge or a rate"},
      {"a negative rate per ounce", &StoreRecord::upsGroundPerOunce, -0.5, "A charge or a rate"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so a value set by the one before cannot be the reason for a
    // refusal.
    StoreRecord store;
    store.storeName = platform::FitText("Corner Books", 80);
    store.*c.field = c.value;
    WriteRaw("UP.STR", SerializeStore(store));
    Result<std::string> problem = StoreUploadProblem(In("UP.STR"));
    ASSERT_TRUE(problem.ok()) << c.what;
    if (std::string_view(c.problem).empty()) {
      EXPECT_EQ(*problem, "") << c.what;
    } else {
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
    }
  }
}

TEST_F(UploadsTest, AProductUploadIsWholeReadableProductRecords) {
  ProductRecord huge = Product("B", 2);
  // A finite number, so it is the limit of a trillion that must catch it and not the test for NaN
  // and infinity.
  huge.amount = 2.6e180;
  ProductRecord endless = Product("C", 3);
  // Placed third in its file below, to show that the number in the sentence is that of the bad
  // record.
  endless.saleEnd = std::numeric_limits<double>::infinity();
  const std::string three = Products({Product("A", 1), Product("B", 2), Product("C", 3)});
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  };
  // With one x the file is 3 * 513 + 1 = 1540 bytes, and the x is no ^Z, so the length stays
  // uneven. A store file of 1254 bytes is two product records and 228 bytes, too many for padding.
  // The 500 bytes are less than one record.
  const Case cases[] = {
      {"three products", three, ""},
      {"with XMODEM padding", three + std::string(100, '\x1a'), ""},
      {"with other bytes after them", three + "x", "has 1540 bytes"},
      {"a store file", Store(), "has 1254 bytes"},
      {"less than a record", three.substr(0, 500), "has 500 bytes"},
      {"a price of 2.6E+180", Products({Product("A", 1), huge}), "Product 2 of the file uploaded"},
      {"a sale that never ends", Products({Product("A", 1), Product("B", 2), endless}),
       "Product 3 of the file uploaded has a sale end"},
  };
  for (const Case& c : cases) {
    WriteRaw("UP.DPT", c.bytes);
    Result<std::string> problem = ProductUploadProblem(In("UP.DPT"));
    ASSERT_TRUE(problem.ok()) << c.what;
    if (std::string_view(c.problem).empty()) {
      EXPECT_EQ(*problem, "") << c.what;
    } else {
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
      EXPECT_NE(problem->find("no product file"), std::string::npos) << c.what;
    }
  }
  // A missing file is a failure with a code, not a sentence for the owner.
  EXPECT_EQ(ProductUploadProblem(In("NONE.DPT")).failure().code, platform::failure::kFileNotFound);
}

TEST_F(UploadsTest, PaddingIsCutOffAndNothingElse) {
  const std::string three = Products({Product("A", 1), Product("B", 2), Product("C", 3)});
  WriteRaw("PADDED.DPT", three + std::string(100, '\x1a'));
  // The escape ends before the x, which is no hex digit, so three bytes are added: two ^Z and an
  // x. They are few enough for padding, but the x makes them content, and the two ^Z stay with it.
  WriteRaw("OTHER.DPT", three + "\x1a\x1ax");
  WriteRaw("PADDED.STR", Store() + std::string(26, '\x1a'));
  ASSERT_TRUE(CutTransferPadding(In("PADDED.DPT"), kProductRecordSize).ok());
  ASSERT_TRUE(CutTransferPadding(In("OTHER.DPT"), kProductRecordSize).ok());
  // The record size given decides what is left over: 1280 bytes less one store record of 1254
  // leaves the 26 to cut.
  ASSERT_TRUE(CutTransferPadding(In("PADDED.STR"), kStoreRecordSize).ok());
  EXPECT_EQ(ReadRaw("PADDED.DPT"), three);
  EXPECT_EQ(ReadRaw("OTHER.DPT"), three + "\x1a\x1ax");
  EXPECT_EQ(ReadRaw("PADDED.STR"), Store());
}

TEST_F(UploadsTest, StockCountsChangedByAnUploadAreFoundRecordByRecord) {
  std::vector<ProductRecord> before, after;
  // 300 records take three pieces, 1 to 128, 129 to 256 and 257 to 300, so the comparison has to
  // carry its numbering from piece to piece and stop inside the last.
  for (int i = 1; i <= 300; ++i) {
    before.push_back(Product("P" + std::to_string(i), i));
    after.push_back(Product("P" + std::to_string(i), i));
  }
  after[0].inventory = 40;       // record 1
  after[199].inventory = 0;      // record 200, in the second piece of the files
  after[1].amount = 99;          // a price change is no stock change
  // The inventory stays 3, so only the other stock number can make this record count, and it must
  // count as replaced, not changed.
  after[2] = Product("NEW", 3);  // record 3 holds another product now
  // Record 301 has no partner in the old file: it raises newCount and is neither changed nor
  // replaced.
  after.push_back(Product("P301", 1));
  WriteRaw("OLD.DPT", Products(before));
  WriteRaw("NEW.DPT", Products(after));
  // At most one change is asked for although there are two, to tell the limit of the list from the
  // count.
  Result<StockChanges> changes = CompareStockCounts(In("OLD.DPT"), In("NEW.DPT"), 1);
  ASSERT_TRUE(changes.ok());
  EXPECT_EQ(changes->oldCount, 300);
  EXPECT_EQ(changes->newCount, 301);
  // Records 1 and 200; the new price of record 2 is left out.
  EXPECT_EQ(changes->changed, 2);
  EXPECT_EQ(changes->replaced, 1);
  ASSERT_EQ(changes->listed.size(), 1u);
  EXPECT_EQ(changes->listed[0].number, 1);
  // The stock number was written at a width of 10 and comes back without its trailing blanks.
  EXPECT_EQ(changes->listed[0].stockNumber, "P1");
  EXPECT_EQ(changes->listed[0].before, 1);
  EXPECT_EQ(changes->listed[0].after, 40);
  // A first upload changes no stock the doors kept.
  changes = CompareStockCounts(In("NONE.DPT"), In("NEW.DPT"), 10);
  // The missing old file is no failure here, unlike a missing file given to the upload check.
  ASSERT_TRUE(changes.ok());
  EXPECT_EQ(changes->oldCount, 0);
  EXPECT_EQ(changes->changed, 0);
}

}  // namespace
}  // namespace malldata
