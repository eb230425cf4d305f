// Product files "<store code>.DPT": packed 513-byte records numbered from 1, one per product of a
// store; the inventory update of an order and the keyword scan of the door.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

inline constexpr size_t kProductRecordSize = 513;
// The inventory value that stands for an unlimited stock.
inline constexpr double kUnlimitedInventory = 9999999999.0;

struct ProductRecord {
  std::string stockNumber = std::string(10, ' ');  // offset 0
  std::string department = std::string(30, ' ');   // 10
  std::string vendor = std::string(30, ' ');       // 40
  std::array<std::string, 5> description{std::string(80, ' '), std::string(80, ' '),
                                         std::string(80, ' '), std::string(80, ' '),
                                         std::string(80, ' ')};  // 70, 150, 230, 310, 390
  int16_t weightOunces = 0;                                      // 470
  double amount = 0;                                             // 472, regular price
  double inventory = 0;                                          // 480
  char onSale = ' ';                                             // 488
  double salePrice = 0;                                          // 489
  double saleEnd = 0;    // 497, DayNumber of the first day off sale
  double saleStart = 0;  // 505, DayNumber of the day of entry
};

std::string SerializeProduct(const ProductRecord& product);
// The record at the start of `bytes`; fewer than 513 bytes is failure 62.
Result<ProductRecord> ParseProduct(std::string_view bytes);

// On sale when onSale is "Y" (any case) and saleEnd is after `today` (a DayNumber).
bool IsOnSale(const ProductRecord& product, double today);
// salePrice while on sale, amount otherwise.
double PriceInEffect(const ProductRecord& product, double today);

// The product count: file length / 513 rounded to the nearest whole number. A missing file has
// no products (and is not created).
Result<int> ProductCount(const DosPath& path);
// Ok when the product file is missing (no products) or can be read; the failure when it is there
// but cannot be (a folder in its place, no permission), so a store can be passed over at once.
Status CheckProductFileReadable(const DosPath& path);
// Product `number` (1 to count). A last record cut short reads with zero bytes for the missing
// part; a number outside 1..count is failure 63 (Bad record number).
Result<ProductRecord> ReadProduct(const DosPath& path, int number);
// Writes record `number` (1 to count + 1), creating the file when missing.
Status WriteProduct(const DosPath& path, int number, const ProductRecord& product);
// Writes the product as record count + 1 and returns its number. A write that fails part way
// (a full disk) takes the file back to its old length.
Result<int> AppendProduct(const DosPath& path, const ProductRecord& product,
                          const platform::LockWait& wait = {});
// Rewrites product `number` (1 to count) in place while holding the lock on its bytes, so an
// order's inventory update never interleaves with it. A write that fails part way (a full disk)
// puts the old bytes back: the record is never left half old and half new. Every lock here is
// waited for as `wait` says; a wait that gives up is failure 24 naming the holder.
Status RewriteProduct(const DosPath& path, int number, const ProductRecord& product,
                      const platform::LockWait& wait = {});
// The owner's edit of product `number`: under the lock on its bytes the record is read as it is
// now, `change` changes the fields the owner changed, and the record is written back, so the
// inventory a door node took meanwhile stays taken. A failed write puts the old bytes back.
Status ChangeProduct(const DosPath& path, int number,
                     const std::function<void(ProductRecord& product)>& change,
                     const platform::LockWait& wait = {});
// Takes `quantity` off the inventory of product `number`: reads the record again and writes it
// back while holding a lock on its bytes, so two nodes never lose an update. Returns the new
// inventory. No other field changes.
Result<double> UpdateInventory(const DosPath& path, int number, double quantity,
                               const platform::LockWait& wait = {});
// The product an order was chosen as: its stock number as stored and the price in effect the
// caller was shown on `today` (a DayNumber). A product file replaced or edited meanwhile may hold
// another product, or another price, under the same number.
struct ChosenProduct {
  std::string stockNumber;                     // empty: the record is not checked
  std::optional<double> price = std::nullopt;  // none: any price
  double today = 0;
};
// An order's stock check and update in one, under the same lock on the record: takes `quantity`
// off the inventory when it holds at least `needed` and `quantity`, so two nodes ordering the
// last items never take more than there is; otherwise writes nothing. `inventory` is the value
// after the update, or the value found when the stock was too small. With a `chosen` product,
// a record that is no longer that product at that price, or no record at all under the number,
// is `gone` and nothing is written; so is a product file that is no longer there.
struct StockTaken {
  bool taken = false;
  bool gone = false;
  double inventory = 0;
};
Result<StockTaken> TakeStock(const DosPath& path, int number, double quantity, double needed,
                             const ChosenProduct& chosen = {}, const platform::LockWait& wait = {});
// Gives `quantity` back to the stock of the product `stockNumber` (as stored): record
// `numberHint` when it still holds that stock number, else the first record that does. False
// when no product of the file has that stock number (nothing written); a missing file has none.
Result<bool> ReturnStock(const DosPath& path, int numberHint, std::string_view stockNumber,
                         double quantity, const platform::LockWait& wait = {});

// The door's keyword search text of a product: the five description lines joined, upper-cased,
// trailing blanks kept (400 characters); `word` is upper-cased by the caller.
bool MatchesKeyword(const ProductRecord& product, std::string_view upperWord);
// Scans every product in file order with a fixed-size buffer (memory does not grow with the
// file), searching the buffer's bytes in place, and calls `onMatch(number, product)` for each
// product whose search text contains `upperWord` (an empty word matches every product); onMatch
// returns false to stop the scan. A missing file is an empty one. A product found after onMatch
// has run is read afresh, so a product changed by onMatch (an order) is seen as changed.
Status KeywordScan(const DosPath& path, std::string_view upperWord,
                   const std::function<bool(int number, const ProductRecord& product)>& onMatch);
// The number of products matching `upperWord`, by the same scan.
Result<int> CountKeywordMatches(const DosPath& path, std::string_view upperWord);

// The product editor's keyword search text: stockNumber, a blank, vendor, a blank and the five
// description lines joined with single blanks, upper-cased (the department is not searched).
bool MatchesEditorKeyword(const ProductRecord& product, std::string_view upperWord);
// KeywordScan and CountKeywordMatches over the editor's search text.
Status EditorKeywordScan(
    const DosPath& path, std::string_view upperWord,
    const std::function<bool(int number, const ProductRecord& product)>& onMatch);
Result<int> CountEditorKeywordMatches(const DosPath& path, std::string_view upperWord);
// Every product in file order, by the same scan; onProduct returns false to stop. A missing file
// is an empty one.
Status ScanProducts(const DosPath& path,
                    const std::function<bool(int number, const ProductRecord& product)>& onProduct);

// A department as products are compared with it (SameDepartment: trailing blanks removed,
// upper-cased), tested on a record's department field in place, eight bytes at a time.
class DepartmentMatch {
 public:
  explicit DepartmentMatch(std::string_view department);
  // Whether the product record (513 bytes) is in the department.
  bool Holds(std::string_view record) const;

 private:
  // The field (30 bytes) as four words, the last overlapping the third.
  static constexpr size_t kWords = 4;
  static constexpr size_t kWordOffsets[kWords] = {0, 8, 16, 22};

  bool never_ = true;  // a name longer than the field
  // Per word: the name padded with blanks, a letter in lower case, and 0x20 at each letter, so
  // that (field | fold) == wanted takes a letter in either case and any other byte as itself.
  uint64_t wanted_[kWords] = {};
  uint64_t fold_[kWords] = {};
};
// How many of products 1..count of the open product file are in `department`, by the scan's
// buffered reads, looking at nothing of a record but its department field.
Result<int> CountDepartmentProducts(const platform::FileHandle& file, int count,
                                    const DepartmentMatch& department);

}  // namespace malldata
