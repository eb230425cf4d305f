#include "malldata/product.h"

#include <string.h>

#include <cmath>
#include <optional>

#include "malldata/recordfile.h"
#include "platform/filelock.h"
#include "platform/text.h"

namespace malldata {

namespace {

// Where the fields the scan and the inventory update reach sit.
constexpr size_t kDescriptionOffset = 70;
constexpr size_t kInventoryOffset = 480;

// Every field of the record at its offset, in record order.
template <class Product, class Io>
void ProductFields(Product& p, Io& io) {
  io.Text(0, 10, p.stockNumber);
  io.Text(10, 30, p.department);
  io.Text(40, 30, p.vendor);
  for (size_t i = 0; i < 5; ++i) io.Text(kDescriptionOffset + 80 * i, 80, p.description[i]);
  io.Int16(470, p.weightOunces);
  io.Double(472, p.amount);
  io.Double(kInventoryOffset, p.inventory);
  io.Flag(488, p.onSale);
  io.Double(489, p.salePrice);
  io.Double(497, p.saleEnd);
  io.Double(505, p.saleStart);
}

constexpr size_t kSearchTextLength = 400;  // the five description lines, joined
constexpr size_t kScanBufferRecords = 128;

// Upper-cases a..z of `text` into `out` (kSearchTextLength bytes).
void UpperSearchText(const char* text, char* out) {
  for (size_t i = 0; i < kSearchTextLength; ++i) out[i] = platform::UpperCaseChar(text[i]);
}

bool SearchTextContains(const char* descriptionBytes, std::string_view upperWord) {
  if (upperWord.empty()) return true;
  char upper[kSearchTextLength];
  UpperSearchText(descriptionBytes, upper);
  return memmem(upper, kSearchTextLength, upperWord.data(), upperWord.size()) != nullptr;
}

// Which products of a scan are handed on: the door's and the editor's keyword tests on the
// record bytes, or every product.
using RecordTest = bool (*)(const char* record, std::string_view upperWord);

bool DoorKeywordTest(const char* record, std::string_view upperWord) {
  return SearchTextContains(record + kDescriptionOffset, upperWord);
}

// stockNumber (10), a blank, vendor (30), a blank, five lines of 80 with blanks between.
constexpr size_t kEditorSearchTextLength = 10 + 1 + 30 + 1 + 5 * 80 + 4;
constexpr size_t kUpperCasedLength = (kEditorSearchTextLength + 31) / 32 * 32;

bool EditorKeywordTest(const char* record, std::string_view upperWord) {
  if (upperWord.empty()) return true;
  char text[kUpperCasedLength];
  text[kEditorSearchTextLength] = text[kEditorSearchTextLength + 1] = ' ';
  memcpy(text, record, 10);
  text[10] = ' ';
  memcpy(text + 11, record + 40, 30);
  for (size_t i = 0; i < 5; ++i) {
    text[41 + 81 * i] = ' ';
    memcpy(text + 42 + 81 * i, record + kDescriptionOffset + 80 * i, 80);
  }
  // Upper-cased in a whole number of vector widths (the two blanks after the text are never
  // searched), which the compiler turns into vector code.
  char upper[kUpperCasedLength];
  for (size_t i = 0; i < kUpperCasedLength; ++i) upper[i] = platform::UpperCaseChar(text[i]);
  return memmem(upper, kEditorSearchTextLength, upperWord.data(), upperWord.size()) != nullptr;
}

bool EveryProduct(const char*, std::string_view) { return true; }

// Walks products `from`..`count` in pieces of kScanBufferRecords; `refreshAfterMatch` reads the
// file again after each match, since the caller may have changed it meanwhile.
Status Scan(const DosPath& path, RecordTest wanted, std::string_view upperWord,
            bool refreshAfterMatch, const std::function<bool(int, const ProductRecord&)>& onMatch) {
  if (!platform::FindExisting(path)) return Status::Ok();
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int64_t> length = platform::FileLength(*file);
  if (!length) return length.failure();
  const int64_t count = RecordCount(*length, static_cast<int64_t>(kProductRecordSize));
  int64_t next = 1;
  std::string buffer;
  while (next <= count) {
    int64_t pieceRecords = std::min<int64_t>(kScanBufferRecords, count - next + 1);
    Result<std::string> piece =
        platform::ReadAt(*file, (next - 1) * static_cast<int64_t>(kProductRecordSize),
                         static_cast<size_t>(pieceRecords) * kProductRecordSize);
    if (!piece) return piece.failure();
    buffer = std::move(*piece);
    // The file may have shrunk since it was counted: scan what is there, zero-filled to the
    // record size for a record cut short.
    int64_t available =
        static_cast<int64_t>((buffer.size() + kProductRecordSize - 1) / kProductRecordSize);
    if (available == 0) break;
    buffer.resize(static_cast<size_t>(available) * kProductRecordSize, '\0');
    bool refreshed = false;
    for (int64_t i = 0; i < available; ++i) {
      const char* record = buffer.data() + static_cast<size_t>(i) * kProductRecordSize;
      if (!wanted(record, upperWord)) continue;
      Result<ProductRecord> product = ParseProduct(std::string_view(record, kProductRecordSize));
      if (!product) return product.failure();
      if (!onMatch(static_cast<int>(next + i), *product)) return Status::Ok();
      if (refreshAfterMatch) {
        next += i + 1;
        refreshed = true;
        break;
      }
    }
    if (!refreshed) {
      next += available;
      if (available < pieceRecords) break;
    }
  }
  return Status::Ok();
}

Result<int> CountMatches(const DosPath& path, RecordTest wanted, std::string_view upperWord) {
  int matches = 0;
  Status scanned = Scan(path, wanted, upperWord, false, [&](int, const ProductRecord&) {
    ++matches;
    return true;
  });
  if (!scanned) return scanned.failure();
  return matches;
}

// Product `number` of an existing file opened for writing, its record locked (the lock goes
// before the file), and the file's length as it was under the lock.
struct LockedProduct {
  platform::FileHandle file;
  platform::RecordLock lock;
  int64_t offset = 0;
  int64_t length = 0;
};

Result<LockedProduct> LockProduct(const DosPath& path, int number, const platform::LockWait& wait) {
  auto badNumber = [&](int64_t count) {
    return Failure{
        platform::failure::kBadRecordNumber,
        path.written() + ": product " + std::to_string(number) + " of " + std::to_string(count)};
  };
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kReadWrite);
  if (!file) return file.failure();
  if (number < 1) return badNumber(0);  // no byte range to lock
  const int64_t offset = static_cast<int64_t>(number - 1) * kProductRecordSize;
  Result<platform::RecordLock> lock =
      platform::RecordLock::Acquire(*file, offset, kProductRecordSize, wait);
  if (!lock) return lock.failure();
  // Counted and read under the lock: what another node wrote before it is what we change.
  Result<int64_t> length = platform::FileLength(*file);
  if (!length) return length.failure();
  const int64_t count = RecordCount(*length, kProductRecordSize);
  if (number > count) return badNumber(count);
  return LockedProduct{std::move(*file), std::move(*lock), offset, *length};
}

}  // namespace

std::string SerializeProduct(const ProductRecord& product) {
  std::string r(kProductRecordSize, ' ');
  RecordWriter writer(r);
  ProductFields(product, writer);
  return r;
}

Result<ProductRecord> ParseProduct(std::string_view r) {
  if (r.size() < kProductRecordSize) {
    return Failure{platform::failure::kInputPastEnd,
                   "product record of " + std::to_string(r.size()) + " bytes, not 513"};
  }
  ProductRecord product;
  RecordReader reader(r);
  ProductFields(product, reader);
  return product;
}

bool IsOnSale(const ProductRecord& product, double today) {
  return FlagIsYes(product.onSale) && product.saleEnd > today;
}

double PriceInEffect(const ProductRecord& product, double today) {
  return IsOnSale(product, today) ? product.salePrice : product.amount;
}

Result<int> ProductCount(const DosPath& path) { return CountRecords(path, kProductRecordSize); }

Status CheckProductFileReadable(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) {
    if (file.failure().code == platform::failure::kFileNotFound) return Status::Ok();
    return file.failure();
  }
  // A folder opens for reading; its first read fails.
  Result<std::string> first = platform::ReadAt(*file, 0, 1);
  if (!first) return first.failure();
  return Status::Ok();
}

Result<ProductRecord> ReadProduct(const DosPath& path, int number) {
  Result<std::string> bytes = ReadRecord(path, number, kProductRecordSize);
  if (!bytes) return bytes.failure();
  return ParseProduct(*bytes);
}

Status WriteProduct(const DosPath& path, int number, const ProductRecord& product) {
  return WriteRecord(path, number, SerializeProduct(product));
}

Result<int> AppendProduct(const DosPath& path, const ProductRecord& product,
                          const platform::LockWait& wait) {
  return AppendRecord(path, SerializeProduct(product), 0644, wait);
}

namespace {

// The inventory update under the record lock; with `needed`, only when the stock holds that much;
// with a chosen stock number, only when the record is still that product.
Result<StockTaken> ChangeInventory(const DosPath& path, int number, double quantity,
                                   std::optional<double> needed, const ChosenProduct& chosen,
                                   const platform::LockWait& wait) {
  const bool checked = !chosen.stockNumber.empty();
  Result<LockedProduct> locked = LockProduct(path, number, wait);
  if (!locked) {
    const int code = locked.failure().code;
    if (checked &&
        (code == platform::failure::kBadRecordNumber || code == platform::failure::kFileNotFound))
      return StockTaken{.gone = true};
    return locked.failure();
  }
  Result<std::string> bytes = platform::ReadAt(locked->file, locked->offset, kProductRecordSize);
  if (!bytes) return bytes.failure();
  bytes->resize(kProductRecordSize, '\0');
  if (checked) {
    Result<ProductRecord> found = ParseProduct(*bytes);
    if (!found) return found.failure();
    if (found->stockNumber != chosen.stockNumber ||
        (chosen.price && PriceInEffect(*found, chosen.today) != *chosen.price))
      return StockTaken{.gone = true, .inventory = found->inventory};
  }
  const double found = GetDouble(*bytes, kInventoryOffset);
  if (needed && !(found >= *needed && found >= quantity)) return StockTaken{false, false, found};
  const double inventory = found - quantity;
  std::string field(8, '\0');
  PutDouble(field, 0, inventory);
  Status written = platform::WriteAt(locked->file, locked->offset + kInventoryOffset, field);
  if (!written) return written.failure();
  return StockTaken{true, false, inventory};
}

// The number of the first product whose stock number is `stockNumber`, or 0.
Result<int> FindStockNumber(const DosPath& path, std::string_view stockNumber) {
  int found = 0;
  Status scanned = ScanProducts(path, [&](int number, const ProductRecord& product) {
    if (product.stockNumber != stockNumber) return true;
    found = number;
    return false;
  });
  if (!scanned) return scanned.failure();
  return found;
}

}  // namespace

Result<double> UpdateInventory(const DosPath& path, int number, double quantity,
                               const platform::LockWait& wait) {
  Result<StockTaken> changed = ChangeInventory(path, number, quantity, std::nullopt, {}, wait);
  if (!changed) return changed.failure();
  return changed->inventory;
}

Result<StockTaken> TakeStock(const DosPath& path, int number, double quantity, double needed,
                             const ChosenProduct& chosen, const platform::LockWait& wait) {
  return ChangeInventory(path, number, quantity, needed, chosen, wait);
}

Result<bool> ReturnStock(const DosPath& path, int numberHint, std::string_view stockNumber,
                         double quantity, const platform::LockWait& wait) {
  if (!platform::FileExists(path)) return false;
  const ChosenProduct chosen{.stockNumber = std::string(stockNumber)};
  int number = numberHint;
  // A product moved between the search and the lock (the file replaced meanwhile) is searched
  // for again; a file that keeps changing under the search has it back only when it stays put.
  for (int round = 0; round < 3; ++round) {
    if (number > 0) {
      Result<StockTaken> returned =
          ChangeInventory(path, number, -quantity, std::nullopt, chosen, wait);
      if (!returned) return returned.failure();
      if (returned->taken) return true;
    }
    Result<int> found = FindStockNumber(path, stockNumber);
    if (!found) return found.failure();
    if (*found == 0) return false;
    number = *found;
  }
  return false;
}

Status RewriteProduct(const DosPath& path, int number, const ProductRecord& product,
                      const platform::LockWait& wait) {
  Result<LockedProduct> locked = LockProduct(path, number, wait);
  if (!locked) return locked.failure();
  Result<std::string> old = platform::ReadAt(locked->file, locked->offset, kProductRecordSize);
  if (!old) return old.failure();
  Status written = platform::WriteAt(locked->file, locked->offset, SerializeProduct(product));
  if (!written) {
    // Best effort: the old bytes fit where they were; a last record cut short gets its length back.
    (void)platform::WriteAt(locked->file, locked->offset, *old);
    if (locked->offset + static_cast<int64_t>(kProductRecordSize) > locked->length) {
      (void)platform::Truncate(locked->file, locked->length);
    }
  }
  return written;
}

bool MatchesKeyword(const ProductRecord& product, std::string_view upperWord) {
  std::string joined;
  for (const std::string& line : product.description) joined += FitText(line, 80);
  return SearchTextContains(joined.data(), upperWord);
}

Result<int> CountKeywordMatches(const DosPath& path, std::string_view upperWord) {
  return CountMatches(path, DoorKeywordTest, upperWord);
}

Status KeywordScan(const DosPath& path, std::string_view upperWord,
                   const std::function<bool(int number, const ProductRecord& product)>& onMatch) {
  return Scan(path, DoorKeywordTest, upperWord, true, onMatch);
}

bool MatchesEditorKeyword(const ProductRecord& product, std::string_view upperWord) {
  return EditorKeywordTest(SerializeProduct(product).data(), upperWord);
}

Status EditorKeywordScan(
    const DosPath& path, std::string_view upperWord,
    const std::function<bool(int number, const ProductRecord& product)>& onMatch) {
  return Scan(path, EditorKeywordTest, upperWord, true, onMatch);
}

Result<int> CountEditorKeywordMatches(const DosPath& path, std::string_view upperWord) {
  return CountMatches(path, EditorKeywordTest, upperWord);
}

Status ScanProducts(
    const DosPath& path,
    const std::function<bool(int number, const ProductRecord& product)>& onProduct) {
  return Scan(path, EveryProduct, "", false, onProduct);
}

}  // namespace malldata
