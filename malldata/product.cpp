#include "malldata/product.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "malldata/recordfile.h"
#include "platform/filelock.h"
#include "platform/foldsearch.h"
#include "platform/littleendian.h"
#include "platform/text.h"

namespace malldata {

namespace {

// Where the fields the scans and the inventory update reach sit.
constexpr size_t kDepartmentOffset = 10;
constexpr size_t kDepartmentLength = 30;
constexpr size_t kDescriptionOffset = 70;
constexpr size_t kInventoryOffset = 480;

// Every field of the record at its offset, in record order.
template <class Product, class Io>
void ProductFields(Product& p, Io& io) {
  io.Text(0, 10, p.stockNumber);
  io.Text(kDepartmentOffset, kDepartmentLength, p.department);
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

// Where the search text of a keyword search lies in the record, as runs of record bytes. The
// door's is the five description lines as one run; the editor's is the stock number, the vendor
// and each description line apart, since it joins them with blanks the record does not hold.
struct RecordSpan {
  size_t begin, end;
};
constexpr RecordSpan kDoorSearchSpans[] = {{kDescriptionOffset, kDescriptionOffset + 400}};
constexpr RecordSpan kEditorSearchSpans[] = {{0, 10},    {40, 70},   {70, 150}, {150, 230},
                                             {230, 310}, {310, 390}, {390, 470}};

// Which products a scan hands on, found straight in the file's bytes: those whose search text
// holds the word, or every product.
class RecordFilter {
 public:
  static RecordFilter Every() { return RecordFilter(); }
  static RecordFilter DoorKeyword(std::string_view upperWord) {
    return RecordFilter(upperWord, kDoorSearchSpans, nullptr);
  }
  static RecordFilter EditorKeyword(std::string_view upperWord) {
    return RecordFilter(upperWord, kEditorSearchSpans, EditorKeywordTest);
  }

  // The first record of `records` (whole records) at or after byte `from` that is handed on, as
  // a byte offset of the record's start; npos when none is.
  size_t Next(std::string_view records, size_t from) const {
    if (from >= records.size()) return std::string_view::npos;
    if (every_) return from;
    if (none_) return std::string_view::npos;
    for (;;) {
      const size_t at = search_.Find(records, from);
      if (at == std::string_view::npos) return at;
      const size_t record = at - at % kProductRecordSize;
      if (wholeTest_) {
        // The probe is part of the word: the record's own search text decides.
        if (wholeTest_(records.data() + record, word_)) return record;
        from = record + kProductRecordSize;
      } else {
        if (InOneSpan(at - record)) return record;
        from = at + 1;
      }
    }
  }

 private:
  RecordFilter() : search_("") {}
  // With `wholeTest`, a word holding blanks is looked for by its longest run without blanks: the
  // blanks the search text puts between runs of record bytes are nowhere in the record, but such
  // a run of the word lies inside one run of record bytes wherever the word is found.
  RecordFilter(std::string_view upperWord, std::span<const RecordSpan> spans,
               bool (*wholeTest)(const char*, std::string_view))
      : every_(upperWord.empty()),
        // The words are upper-cased; one holding a..z is in no upper-cased search text.
        none_(std::any_of(upperWord.begin(), upperWord.end(),
                          [](char c) { return c >= 'a' && c <= 'z'; })),
        word_(upperWord),
        spans_(spans),
        search_(upperWord) {
    if (wholeTest && upperWord.find(' ') != std::string_view::npos) {
      wholeTest_ = wholeTest;
      search_ = platform::FoldedSearch(LongestRunWithoutBlanks(upperWord));
    }
  }

  static std::string_view LongestRunWithoutBlanks(std::string_view word) {
    std::string_view longest;
    size_t start = 0;
    while (start < word.size()) {
      size_t end = word.find(' ', start);
      if (end == std::string_view::npos) end = word.size();
      if (end - start > longest.size()) longest = word.substr(start, end - start);
      start = end + 1;
    }
    return longest;
  }

  bool InOneSpan(size_t offset) const {
    for (const RecordSpan& span : spans_)
      if (offset >= span.begin && offset + search_.size() <= span.end) return true;
    return false;
  }

  bool every_ = true;
  bool none_ = false;
  std::string_view word_;
  std::span<const RecordSpan> spans_;
  platform::FoldedSearch search_;
  // The search text's own test, when the word is not found by the spans alone.
  bool (*wholeTest_)(const char*, std::string_view) = nullptr;
};

// Products read at a time: enough to make the cost of a read small, few enough to stay in the
// processor's cache while they are searched. After a visit that went on from inside a buffer (a
// product handed on, read afresh from the next one) the reads begin small again and double, so a
// search whose matches come close together does not read most of each buffer twice.
constexpr int64_t kScanBufferRecords = 1024;
constexpr int64_t kReadAfresh = 128;
constexpr int64_t kRecordBytes = static_cast<int64_t>(kProductRecordSize);

// What a buffer's visitor returns: the product number to go on from (read afresh from there), or
// 0 to stop.
using BufferVisit = std::function<Result<int64_t>(std::string_view records, int64_t first)>;

// Walks products 1..count of the open file a buffer of whole records at a time, the first of each
// numbered `first`, with memory that does not grow with the file. A file cut shorter meanwhile is
// walked only as far as it now goes; a last record cut short reads with zero bytes for the rest.
Status WalkRecords(const platform::FileHandle& file, int64_t count, const BufferVisit& visit) {
  const size_t capacity =
      static_cast<size_t>(std::min(count, kScanBufferRecords)) * kProductRecordSize;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  int64_t next = 1;
  int64_t piece = kScanBufferRecords;
  while (next <= count) {
    const size_t wanted =
        static_cast<size_t>(std::min(piece, count - next + 1)) * kProductRecordSize;
    Result<size_t> got =
        platform::ReadAtInto(file, (next - 1) * kRecordBytes, buffer.get(), wanted);
    if (!got) return got.failure();
    const size_t whole = (*got + kProductRecordSize - 1) / kProductRecordSize * kProductRecordSize;
    if (whole == 0) break;  // a read past the end of a file cut shorter meanwhile
    std::fill(buffer.get() + *got, buffer.get() + whole, '\0');
    Result<int64_t> goOn = visit(std::string_view(buffer.get(), whole), next);
    if (!goOn) return goOn.failure();
    if (*goOn == 0) break;
    const int64_t end = next + static_cast<int64_t>(whole / kProductRecordSize);
    piece = *goOn < end ? kReadAfresh : std::min(2 * piece, kScanBufferRecords);
    next = *goOn;
  }
  return Status::Ok();
}

Result<int64_t> CountOf(const platform::FileHandle& file) {
  Result<int64_t> length = platform::FileLength(file);
  if (!length) return length.failure();
  return RecordCount(*length, kRecordBytes);
}

// Hands on what `filter` finds among products 1..count (the count when the scan starts). With
// `refreshAfterMatch` the file is read afresh after each product handed on, since onMatch may
// have waited meanwhile (a caller reading, an order), so a product changed by then is seen as
// changed.
Status Scan(const DosPath& path, const RecordFilter& filter, bool refreshAfterMatch,
            const std::function<bool(int, const ProductRecord&)>& onMatch) {
  if (!platform::FindExisting(path)) return Status::Ok();
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int64_t> count = CountOf(*file);
  if (!count) return count.failure();
  return WalkRecords(
      *file, *count, [&](std::string_view records, int64_t first) -> Result<int64_t> {
        for (size_t at = filter.Next(records, 0); at != std::string_view::npos;
             at = filter.Next(records, at + kProductRecordSize)) {
          const int64_t number = first + static_cast<int64_t>(at / kProductRecordSize);
          Result<ProductRecord> product = ParseProduct(records.substr(at, kProductRecordSize));
          if (!product) return product.failure();
          if (!onMatch(static_cast<int>(number), *product)) return int64_t{0};
          if (refreshAfterMatch) return number + 1;
        }
        return first + static_cast<int64_t>(records.size() / kProductRecordSize);
      });
}

// The products `filter` finds, counted by the same walk without making records of them.
Result<int> CountMatches(const DosPath& path, const RecordFilter& filter) {
  if (!platform::FindExisting(path)) return 0;
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int64_t> count = CountOf(*file);
  if (!count) return count.failure();
  int matches = 0;
  Status walked = WalkRecords(*file, *count, [&](std::string_view records, int64_t first) {
    for (size_t at = filter.Next(records, 0); at != std::string_view::npos;
         at = filter.Next(records, at + kProductRecordSize)) {
      ++matches;
    }
    return Result<int64_t>(first + static_cast<int64_t>(records.size() / kProductRecordSize));
  });
  if (!walked) return walked.failure();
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
  const double found = platform::GetDouble(*bytes, kInventoryOffset);
  if (needed && !(found >= *needed && found >= quantity)) return StockTaken{false, false, found};
  const double inventory = found - quantity;
  std::string field(8, '\0');
  platform::PutDouble(field, 0, inventory);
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

Status ChangeProduct(const DosPath& path, int number,
                     const std::function<void(ProductRecord& product)>& change,
                     const platform::LockWait& wait) {
  Result<LockedProduct> locked = LockProduct(path, number, wait);
  if (!locked) return locked.failure();
  Result<std::string> old = platform::ReadAt(locked->file, locked->offset, kProductRecordSize);
  if (!old) return old.failure();
  std::string bytes = *old;
  bytes.resize(kProductRecordSize, '\0');
  Result<ProductRecord> product = ParseProduct(bytes);
  if (!product) return product.failure();
  change(*product);
  // Only the fields changed differ; the bytes of every other field are the ones found here.
  std::string changed = SerializeProduct(*product);
  Status written = platform::WriteAt(locked->file, locked->offset, changed);
  if (!written) {
    (void)platform::WriteAt(locked->file, locked->offset, *old);
    if (locked->offset + static_cast<int64_t>(kProductRecordSize) > locked->length) {
      (void)platform::Truncate(locked->file, locked->length);
    }
  }
  return written;
}

bool MatchesKeyword(const ProductRecord& product, std::string_view upperWord) {
  std::string joined;
  for (const std::string& line : product.description) joined += platform::FitText(line, 80);
  return SearchTextContains(joined.data(), upperWord);
}

Result<int> CountKeywordMatches(const DosPath& path, std::string_view upperWord) {
  return CountMatches(path, RecordFilter::DoorKeyword(upperWord));
}

Status KeywordScan(const DosPath& path, std::string_view upperWord,
                   const std::function<bool(int number, const ProductRecord& product)>& onMatch) {
  return Scan(path, RecordFilter::DoorKeyword(upperWord), true, onMatch);
}

bool MatchesEditorKeyword(const ProductRecord& product, std::string_view upperWord) {
  return EditorKeywordTest(SerializeProduct(product).data(), upperWord);
}

Status EditorKeywordScan(
    const DosPath& path, std::string_view upperWord,
    const std::function<bool(int number, const ProductRecord& product)>& onMatch) {
  return Scan(path, RecordFilter::EditorKeyword(upperWord), true, onMatch);
}

Result<int> CountEditorKeywordMatches(const DosPath& path, std::string_view upperWord) {
  return CountMatches(path, RecordFilter::EditorKeyword(upperWord));
}

DepartmentMatch::DepartmentMatch(std::string_view department) {
  const std::string key = platform::UpperCase(platform::TrimRight(department));
  if (key.size() > kDepartmentLength) return;  // longer than any product's department
  never_ = false;
  // The name padded with blanks to the field's width, and which of its bytes are letters.
  char wanted[kDepartmentLength];
  char fold[kDepartmentLength];
  for (size_t i = 0; i < kDepartmentLength; ++i) {
    const char c = i < key.size() ? key[i] : ' ';
    fold[i] = c >= 'A' && c <= 'Z' ? 0x20 : 0;
    wanted[i] = static_cast<char>(c | fold[i]);
  }
  for (size_t w = 0; w < kWords; ++w) {
    memcpy(&wanted_[w], wanted + kWordOffsets[w], 8);
    memcpy(&fold_[w], fold + kWordOffsets[w], 8);
  }
}

bool DepartmentMatch::Holds(std::string_view record) const {
  if (never_ || record.size() < kDepartmentOffset + kDepartmentLength) return false;
  const char* field = record.data() + kDepartmentOffset;
  uint64_t differs = 0;
  for (size_t w = 0; w < kWords; ++w) {
    uint64_t bytes;
    memcpy(&bytes, field + kWordOffsets[w], 8);
    differs |= (bytes | fold_[w]) ^ wanted_[w];
  }
  return differs == 0;
}

Result<int> CountDepartmentProducts(const platform::FileHandle& file, int count,
                                    const DepartmentMatch& department) {
  int inDepartment = 0;
  Status walked = WalkRecords(file, count, [&](std::string_view records, int64_t first) {
    for (size_t at = 0; at < records.size(); at += kProductRecordSize)
      if (department.Holds(records.substr(at, kProductRecordSize))) ++inDepartment;
    return Result<int64_t>(first + static_cast<int64_t>(records.size() / kProductRecordSize));
  });
  if (!walked) return walked.failure();
  return inDepartment;
}

Status ScanProducts(
    const DosPath& path,
    const std::function<bool(int number, const ProductRecord& product)>& onProduct) {
  return Scan(path, RecordFilter::Every(), false, onProduct);
}

}  // namespace malldata
