/*
 * Decides whether an uploaded store or product file may be used, cuts transfer padding off a file,
 * and counts the stock counts a new product file changes. Both upload checks first measure the
 * file without its padding, then hold the parsed numbers to tables of fields and ranges. Their
 * answer has two levels: a Failure when the file cannot be opened, read or parsed, otherwise a
 * sentence that is empty when the file will do. The checks look past padding but leave it in
 * place; cutting it is a call of its own. Product files are read in pieces of kPieceRecords
 * records, numbered from 1 in what is reported.
 */
#include "malldata/uploads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "malldata/numberrules.h"
#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace malldata {

namespace {

// A number a mall file may hold: no price, rate or count comes near a trillion, and a file of
// another kind read as one gives values far beyond it (or none at all).
constexpr double kLargestNumber = 1e12;
// Day numbers of sales: from the year -4712 to beyond any calendar the door shows.
constexpr double kLargestDayNumber = 1e8;

// Records read at a time: with records of 513 bytes a piece is 128 * 513 = 65,664 bytes, whatever
// the size of the file.
constexpr size_t kPieceRecords = 128;

// Both ends count as inside, so a tax rate of exactly 100 passes a highest of 100. NaN and the
// infinities fail whatever the range.
bool Readable(double value, double lowest, double highest) {
  return std::isfinite(value) && value >= lowest && value <= highest;
}

// The callers write " of" with no blank after it, so the blank has to come with this text. An
// infinity is told as "(not a number)" too.
std::string ValueText(double value) {
  return std::isfinite(value) ? platform::numberText(value) : std::string(" (not a number)");
}

// The length of the file without the XMODEM padding after its last whole record, or the length
// itself when what follows the last whole record is no padding.
Result<int64_t> LengthWithoutPadding(const platform::FileHandle& file, size_t recordSize) {
  Result<int64_t> length = platform::FileLength(file);
  if (!length) return length.failure();
  // A store file of 1254 bytes sent in blocks of 128 arrives as 1280, which leaves 26 here.
  const int64_t extra = *length % static_cast<int64_t>(recordSize);
  // A remainder of a whole block or more cannot be padding. The last condition holds when the file
  // is shorter than one record: the remainder is then the whole file, and a file of nothing but ^Z
  // is not cut down to nothing.
  if (extra == 0 || extra >= static_cast<int64_t>(kTransferBlock) || *length < extra + 1) {
    return *length;
  }
  Result<std::string> tail = platform::ReadAt(file, *length - extra, static_cast<size_t>(extra));
  if (!tail) return tail.failure();
  // One byte other than ^Z makes the whole remainder content, and the full length then fails the
  // callers' size checks.
  if (tail->find_first_not_of('\x1a') != std::string::npos) return *length;
  return *length - extra;
}

// A store's numbers and the ranges ownerkit holds them to: a store file whose tax rate or charges
// lie outside them (99999%, a trillion dollars) would end a caller's checkout in an overflow.
struct StoreNumber {
  double StoreRecord::*field;
  const char* name;
  // A row that names no rule is held to kChargeRule, as all rows but the tax rate are. This is a
  // reference, so a rule named in a row must outlive the table.
  const NumberRule& rule = kChargeRule;
};
// The order matters to the owner: the check stops at the first number out of range, so a file with
// several bad numbers is told of the topmost row.
constexpr StoreNumber kStoreNumbers[] = {
    {&StoreRecord::taxRate, "tax rate", kTaxRateRule},
    {&StoreRecord::codExtra, "C.O.D. extra charge"},
    {&StoreRecord::checkExtra, "check extra charge"},
    {&StoreRecord::creditCardExtra, "credit card extra charge"},
    {&StoreRecord::usPostalBase, "U.S. Mail base rate"},
    {&StoreRecord::usPostalPerOunce, "U.S. Mail rate per ounce"},
    {&StoreRecord::upsGroundBase, "UPS Ground base rate"},
    {&StoreRecord::upsGroundPerOunce, "UPS Ground rate per ounce"},
    {&StoreRecord::upsOtherBase, "UPS Other base rate"},
    {&StoreRecord::upsOtherPerOunce, "UPS Other rate per ounce"},
    {&StoreRecord::federalExpressBase, "Federal Express base rate"},
    {&StoreRecord::federalExpressPerOunce, "Federal Express rate per ounce"},
};

// Unlike a StoreNumber this carries no owner's rule: the ranges are wide and only tell a product
// file from something else.
struct ProductNumber {
  double ProductRecord::*field;
  const char* name;
  double lowest;
  double highest;
};
// Negative prices and stock counts pass. The sale days may be 0 but not below it.
constexpr ProductNumber kProductNumbers[] = {
    {&ProductRecord::amount, "price", -kLargestNumber, kLargestNumber},
    {&ProductRecord::inventory, "stock count", -kLargestNumber, kLargestNumber},
    {&ProductRecord::salePrice, "sale price", -kLargestNumber, kLargestNumber},
    {&ProductRecord::saleEnd, "sale end", 0, kLargestDayNumber},
    {&ProductRecord::saleStart, "sale start", 0, kLargestDayNumber},
};

// Gives the sentence for the first number out of range in table order, or an empty string when the
// product passes. `number` is the record number counted from 1.
std::string ProductProblem(int number, const ProductRecord& product) {
  for (const ProductNumber& n : kProductNumbers) {
    const double value = product.*n.field;
    if (!Readable(value, n.lowest, n.highest)) {
      return "Product " + std::to_string(number) + " of the file uploaded has a " + n.name + " of" +
             ValueText(value) + ", which no product has: it is no product file.";
    }
  }
  return "";
}

// Every record of an open product file of `records` records, a piece at a time.
template <typename Visit>
Status EachRecord(const platform::FileHandle& file, int64_t records, Visit visit) {
  // 300 records are read as pieces of 128, 128 and 44.
  for (int64_t first = 0; first < records; first += kPieceRecords) {
    const int64_t count = std::min<int64_t>(kPieceRecords, records - first);
    Result<std::string> piece =
        platform::ReadAt(file, first * static_cast<int64_t>(kProductRecordSize),
                         static_cast<size_t>(count) * kProductRecordSize);
    if (!piece) return piece.failure();
    // A read may give fewer bytes than asked for. Filling up with zero bytes keeps each offset
    // below inside the piece, where substr would otherwise throw.
    piece->resize(static_cast<size_t>(count) * kProductRecordSize, '\0');
    for (int64_t i = 0; i < count; ++i) {
      // The view runs on to the end of the piece; the record to parse is the one at its start.
      Result<ProductRecord> product = ParseProduct(
          std::string_view(*piece).substr(static_cast<size_t>(i) * kProductRecordSize));
      if (!product) return product.failure();
      // A visitor that returns false ends the scan, and the status is still Ok, so the visitor
      // must keep what it found. The number counts from 1 over the whole file: first 128 and i 71
      // give record 200.
      if (!visit(static_cast<int>(first + i + 1), *product)) return Status::Ok();
    }
  }
  return Status::Ok();
}

}  // namespace

Result<std::string> StoreUploadProblem(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int64_t> length = LengthWithoutPadding(*file, kStoreRecordSize);
  if (!length) return length.failure();
  // Exactly one record is wanted, so an empty file, a cut one and two store records in a row are
  // all refused here, before anything is parsed.
  if (*length != static_cast<int64_t>(kStoreRecordSize)) {
    return "A store file is one record of 1254 bytes; the file uploaded has " +
           std::to_string(*length) + ": it is no store file.";
  }
  Result<std::string> bytes = platform::ReadAt(*file, 0, kStoreRecordSize);
  if (!bytes) return bytes.failure();
  Result<StoreRecord> store = ParseStore(*bytes);
  if (!store) return store.failure();
  for (const StoreNumber& n : kStoreNumbers) {
    const double value = (*store).*n.field;
    // Two checks with different answers. A value beyond a trillion means a file of another kind. A
    // charge of 1e9 passes this one and fails the next, which keeps the file a store file but
    // tells the owner the range.
    if (!Readable(value, -kLargestNumber, kLargestNumber)) {
      return std::string("The file uploaded has a ") + n.name + " of" + ValueText(value) +
             ", which no store has: it is no store file.";
    }
    if (!Readable(value, n.rule.lowest, n.rule.highest)) {
      return std::string("The file uploaded has a ") + n.name + " of" + ValueText(value) + ". " +
             std::string(n.rule.askAgain);
    }
  }
  return std::string();
}

Result<std::string> ProductUploadProblem(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int64_t> length = LengthWithoutPadding(*file, kProductRecordSize);
  if (!length) return length.failure();
  const int64_t size = static_cast<int64_t>(kProductRecordSize);
  // The first condition is needed for an empty file, whose length of 0 divides evenly.
  if (*length < size || *length % size != 0) {
    return "A product file is whole records of 513 bytes; the file uploaded has " +
           std::to_string(*length) + " bytes: it is no product file.";
  }
  std::string problem;
  // The scan stops at the first product with a problem, so a later good record cannot overwrite
  // the sentence with an empty one.
  Status scanned = EachRecord(*file, *length / size, [&](int number, const ProductRecord& p) {
    problem = ProductProblem(number, p);
    return problem.empty();
  });
  if (!scanned) return scanned.failure();
  return problem;
}

// Looks at the length and the tail alone, not at whether the records are good. Content after the
// last whole record that is not padding stays, and the result is still Ok.
Status CutTransferPadding(const DosPath& path, size_t recordSize) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kReadWrite);
  if (!file) return file.failure();
  Result<int64_t> length = platform::FileLength(*file);
  if (!length) return length.failure();
  Result<int64_t> wanted = LengthWithoutPadding(*file, recordSize);
  if (!wanted) return wanted.failure();
  // With nothing to cut the file is not written to.
  if (*wanted == *length) return Status::Ok();
  return platform::Truncate(*file, *wanted);
}

// The new file must be there, and its count is set before the old one is looked for, so a first
// upload still reports newCount. `listed` limits the list, not the counts.
Result<StockChanges> CompareStockCounts(const DosPath& oldFile, const DosPath& newFile,
                                        size_t listed) {
  StockChanges changes;
  Result<int> newCount = ProductCount(newFile);
  if (!newCount) return newCount.failure();
  changes.newCount = *newCount;
  if (!platform::FindExisting(oldFile)) return changes;
  Result<int> oldCount = ProductCount(oldFile);
  if (!oldCount) return oldCount.failure();
  changes.oldCount = *oldCount;
  Result<platform::FileHandle> oldHandle = platform::OpenExisting(oldFile, platform::Access::kRead);
  if (!oldHandle) return oldHandle.failure();
  Result<platform::FileHandle> newHandle = platform::OpenExisting(newFile, platform::Access::kRead);
  if (!newHandle) return newHandle.failure();
  // Both files a piece at a time, record against record.
  const int64_t common = std::min(*oldCount, *newCount);
  // Full pieces are asked for even at the end of the files; `common` keeps the loop below from
  // going past the records both have. Records beyond the shorter file show in oldCount and
  // newCount alone.
  const size_t pieceBytes = kPieceRecords * kProductRecordSize;
  for (int64_t first = 0; first < common; first += kPieceRecords) {
    const int64_t at = first * static_cast<int64_t>(kProductRecordSize);
    Result<std::string> oldPiece = platform::ReadAt(*oldHandle, at, pieceBytes);
    if (!oldPiece) return oldPiece.failure();
    Result<std::string> newPiece = platform::ReadAt(*newHandle, at, pieceBytes);
    if (!newPiece) return newPiece.failure();
    // Both pieces get the same full size, so one offset is good for both even when the last read
    // came up short.
    oldPiece->resize(pieceBytes, '\0');
    newPiece->resize(pieceBytes, '\0');
    for (int64_t i = 0; i < std::min<int64_t>(kPieceRecords, common - first); ++i) {
      const size_t offset = static_cast<size_t>(i) * kProductRecordSize;
      const ProductRecord before = *ParseProduct(std::string_view(*oldPiece).substr(offset));
      const ProductRecord after = *ParseProduct(std::string_view(*newPiece).substr(offset));
      // Stock numbers are compared without trailing blanks. Where they differ the record holds
      // another product, and its two inventories say nothing about each other, so they are not
      // compared.
      if (platform::TrimRight(before.stockNumber) != platform::TrimRight(after.stockNumber)) {
        ++changes.replaced;
      } else if (before.inventory != after.inventory) {
        ++changes.changed;
        // `changed` goes on counting after the list is full.
        if (changes.listed.size() < listed) {
          changes.listed.push_back(StockChange{static_cast<int>(first + i + 1),
                                               platform::TrimRight(after.stockNumber),
                                               before.inventory, after.inventory});
        }
      }
    }
  }
  return changes;
}

}  // namespace malldata
