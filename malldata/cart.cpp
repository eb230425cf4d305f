/*
 * Turns order lines into fixed 132-byte records and back, and keeps them in a cart file addressed
 * by record number. One field list drives both directions, so reading and writing share the same
 * layout. Deletion is a mark in the stock number and not a removal: MarkDeleted changes only the
 * line in memory, and WriteCartLine must then store it under its old number. Failures of the file
 * calls come back as results for the caller to handle, except in CartHeld, which answers false.
 */
#include "malldata/cart.h"

#include <array>
#include <utility>

#include "malldata/recordfile.h"
#include "platform/text.h"

namespace malldata {

namespace {

// Every field of the record at its offset, in record order.
template <class Line, class Io>
void CartLineFields(Line& line, Io& io) {
  // The fields leave no gap: 10 + 30 + 80 bytes of text end at 120, the double at 128 and the two
  // 16-bit numbers at 132, which is kCartLineSize. A changed width moves every later offset and
  // makes existing carts unreadable.
  io.Text(0, 10, line.stockNumber);
  io.Text(10, 30, line.department);
  io.Text(40, 80, line.description);
  io.Double(120, line.amount);
  io.Int16(128, line.quantity);
  io.Int16(130, line.weight);
}

constexpr std::string_view kDeletedMark = "DELETED";

}  // namespace

Result<CartLine> MakeCartLine(const ProductRecord& product, int32_t quantity, double unitPrice) {
  // Widened before multiplying, so that a large product reaches the range check intact: 2731
  // pieces of 12 ounces give 32772, which is refused.
  const int64_t weight = int64_t{quantity} * product.weightOunces;
  // The quantity needs its own test, since a product of weight 0 passes the weight test at any
  // quantity. Both tests must come before the narrowing casts below.
  if (quantity < -32768 || quantity > 32767 || weight < -32768 || weight > 32767) {
    return Failure{platform::failure::kOverflow, "quantity " + std::to_string(quantity) +
                                                     " or weight " + std::to_string(weight) +
                                                     " does not fit a cart line"};
  }
  CartLine line;
  line.stockNumber = platform::FitText(product.stockNumber, 10);
  line.department = platform::FitText(product.department, 30);
  line.description = platform::FitText(product.description[0], 80);
  line.amount = quantity * unitPrice;
  line.quantity = static_cast<int16_t>(quantity);
  line.weight = static_cast<int16_t>(weight);
  return line;
}

std::string SerializeCartLine(const CartLine& line) {
  std::string r(kCartLineSize, ' ');
  RecordWriter writer(r);
  CartLineFields(line, writer);
  return r;
}

Result<CartLine> ParseCartLine(std::string_view r) {
  // Only a short record is refused; bytes after the first 132 are ignored.
  if (r.size() < kCartLineSize) {
    return Failure{platform::failure::kInputPastEnd,
                   "cart line of " + std::to_string(r.size()) + " bytes, not 132"};
  }
  CartLine line;
  RecordReader reader(r);
  CartLineFields(line, reader);
  return line;
}

bool IsDeleted(const CartLine& line) {
  // The field is padded to 10 characters, so the blanks have to go before comparing.
  return platform::TrimRight(line.stockNumber) == kDeletedMark;
}

// Overwrites the stock number, which the record then no longer holds.
void MarkDeleted(CartLine& line) { line.stockNumber = platform::FitText(kDeletedMark, 10); }

Result<int> CartLineCount(const DosPath& path) { return CountRecords(path, kCartLineSize); }

bool CartHeld(const DosPath& path) {
  Result<int64_t> length = platform::FileLength(path);
  // Looks at the length alone: a cart whose lines are all marked deleted still counts as held.
  return length.ok() && *length > 0;
}

Status EmptyCart(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kReadWrite);
  if (!file) return file.failure().code == platform::failure::kFileNotFound ? Status::Ok()
                                                                           : file.failure();
  return platform::Truncate(*file, 0);
}

Result<CartLine> ReadCartLine(const DosPath& path, int number) {
  Result<std::string> bytes = ReadRecord(path, number, kCartLineSize);
  if (!bytes) return bytes.failure();
  return ParseCartLine(*bytes);
}

Status WriteCartLine(const DosPath& path, int number, const CartLine& line) {
  return WriteRecord(path, number, SerializeCartLine(line));
}

Result<int> AppendCartLine(const DosPath& path, const CartLine& line,
                           const platform::LockWait& wait) {
  return AppendRecord(path, SerializeCartLine(line), 0644, wait);
}

Result<std::vector<NumberedCartLine>> ReadCartLines(const DosPath& path) {
  // One read of the whole cart, bounded: a cart of more than a million lines is no cart.
  Result<std::string> bytes = platform::ReadWholeFile(path, int64_t{kCartLineSize} << 20);
  if (!bytes) return bytes.failure();
  int64_t count = RecordCount(static_cast<int64_t>(bytes->size()), kCartLineSize);
  // Fits the bytes to the rounded count: 198 bytes make 2 records and grow to 264 with zeros,
  // while 330 bytes also make 2 and lose the last 66.
  bytes->resize(static_cast<size_t>(count) * kCartLineSize, '\0');
  std::vector<NumberedCartLine> lines;
  for (int64_t i = 0; i < count; ++i) {
    Result<CartLine> line = ParseCartLine(
        std::string_view(*bytes).substr(static_cast<size_t>(i) * kCartLineSize, kCartLineSize));
    if (!line) return line.failure();
    // Deleted lines are counted in i, so the number stays valid for ReadCartLine and
    // WriteCartLine.
    if (!IsDeleted(*line)) lines.push_back({static_cast<int>(i + 1), std::move(*line)});
  }
  return lines;
}

}  // namespace malldata
