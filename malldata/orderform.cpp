#include "malldata/orderform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "malldata/lineends.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace malldata {

namespace {

const std::string kRule43(43, '-');

// A store or caller text as one line of the form: a CR or LF inside it would split the line, and
// a 0x01 at the start of a line would open a false order, so each becomes a blank (widths stay).
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\x01') c = ' ';
  return line;
}

void AddAddress(std::vector<std::string>& out, const std::string& name, const std::string& street,
                const std::string& cityStateZip, const std::string& phone) {
  out.push_back("NAME: " + OneLine(name));
  out.push_back("ADDRESS: " + OneLine(street));
  out.push_back("CITY/STATE/ZIP: " + OneLine(cityStateZip));
  out.push_back("PHONE: " + OneLine(phone));
}

}  // namespace

std::string OrderFormText(const CheckoutOrder& order, const StoreRecord& store,
                          std::span<const NumberedCartLine> lines, const platform::DateTime& when) {
  std::vector<std::string> out;
  out.push_back("\x01");
  out.push_back("----------------------------- NEW ORDER -----------------------------");
  out.push_back("");
  out.push_back("Business: ");
  out.push_back(OneLine(platform::FitText(store.storeName, 80)));
  out.push_back("Mailing Address: ");
  out.push_back(OneLine(platform::FitText(store.mailingAddress, 80)));
  out.push_back("City/State/Zip: ");
  out.push_back(OneLine(platform::FitText(store.cityStateZip, 80)));
  out.push_back("Phone: ");
  out.push_back(OneLine(platform::FitText(store.phone, 40)));
  out.push_back("");
  out.push_back("");
  out.push_back("Date: " + platform::DateText(when));
  out.push_back("Time: " + platform::TimeText(when));
  out.push_back("");
  out.push_back("    SHIP TO:");
  AddAddress(out, order.shipToName, order.shipToStreet, order.shipToCityStateZip,
             order.shipToPhone);
  out.push_back(kRule43);
  out.push_back("");
  out.push_back("    BILL TO:");
  AddAddress(out, order.billToName, order.billToStreet, order.billToCityStateZip,
             order.billToPhone);
  out.push_back(kRule43);
  out.push_back("");
  out.push_back("    METHOD OF PAYMENT:");
  out.push_back("");
  out.push_back(OneLine(order.paymentName));
  if (!order.cardHolderName.empty())
    out.push_back("CardHolder Name: " + OneLine(order.cardHolderName));
  if (!order.cardNumber.empty()) out.push_back("Card Number: " + OneLine(order.cardNumber));
  if (!order.cardExpiration.empty())
    out.push_back("Card Expiration: " + OneLine(order.cardExpiration));
  out.push_back(kRule43);
  out.push_back("");
  out.push_back("    SHIPPING METHOD:");
  out.push_back(OneLine(order.shippingMethodName));
  out.push_back(std::string(76, '-'));
  out.push_back("===============================  ORDER FORM ================================");
  for (const NumberedCartLine& item : lines) {
    const CartLine& l = item.line;
    out.push_back("Item # " + platform::numberText(item.number));
    out.push_back("StockNumber : " + OneLine(platform::FitText(l.stockNumber, 10)) +
                  "  Department : " + OneLine(platform::TrimRight(l.department)));
    out.push_back(OneLine(platform::FitText(l.description, 80).substr(0, 79)));
    out.push_back("Quantity: " + platform::numberText(l.quantity) + "  Weight: " +
                  platform::numberText(l.weight) + "  Amount: $" + platform::numberText(l.amount));
    out.push_back("");
  }
  out.push_back(std::string(76, '='));
  out.push_back("");
  out.push_back(" Sub-Total   ----------------- " + platform::numberText(order.subTotal));
  out.push_back(" Base Shipping/Handlins ------ " + order.baseShippingText);
  out.push_back(" Per Ounce Extra Shipping ---- " + order.perOunceText);
  out.push_back(" Tax ------------------------- " + order.taxText);
  out.push_back(" Type Payment Extra ---------- " + order.paymentExtraText);
  out.push_back(" " + std::string(54, '-'));
  out.push_back(" Grand Total ----------------- " + platform::numberText(order.grandTotal));
  return JoinLines(out);
}

Status KeepOrderFilePrivate(const platform::FileHandle& file, const DosPath& path) {
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0)
    return platform::FailureFromErrno(errno, "stat", path.written());
  if ((status.st_mode & 077) == 0) return Status::Ok();
  if (::fchmod(file.fd(), status.st_mode & 07700) != 0)
    return platform::FailureFromErrno(errno, "chmod", path.written());
  return Status::Ok();
}

namespace {

// A file meant for its owner alone (`mode` grants nobody else anything: an order file) is kept so.
Status KeepPrivate(const platform::FileHandle& file, mode_t mode, const DosPath& path) {
  return (mode & 077) != 0 ? Status::Ok() : KeepOrderFilePrivate(file, path);
}

}  // namespace

Status AppendTextLocked(const DosPath& path, std::string_view text, mode_t mode) {
  return AppendTextLocked(path, text, AppendSteps{.mode = mode});
}

Status AppendTextLocked(const DosPath& path, std::string_view text, const AppendSteps& steps) {
  Result<platform::LockedFile> locked =
      platform::OpenLockedForWriting(path, steps.mode, steps.wait);
  if (!locked) return locked.failure();
  const platform::FileHandle& file = locked->file;
  if (Status kept = KeepPrivate(file, steps.mode, path); !kept) return kept;
  Result<int64_t> oldLength = platform::FileLength(file);
  if (!oldLength) return oldLength.failure();
  if (steps.beforeWrite) {
    if (Status ready = steps.beforeWrite(file, *oldLength, text); !ready) return ready;
  }
  Status written = platform::WriteAt(file, *oldLength, text);
  if (!written) {
    // Leave no part of the text behind; the failure is what the caller hears about.
    (void)platform::Truncate(file, *oldLength);
    return written;
  }
  return Status::Ok();
}

Status AppendLinesLocked(const DosPath& path, const DosPath& source, mode_t mode,
                         size_t pieceSize) {
  Result<platform::FileHandle> from = platform::OpenExisting(source, platform::Access::kRead);
  if (!from) return from.failure();
  Result<int64_t> sourceLength = platform::FileLength(*from);
  if (!sourceLength) return sourceLength.failure();
  if (*sourceLength == 0) return Status::Ok();  // nothing to add, and no file made for it
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(path, mode);
  if (!locked) return locked.failure();
  const platform::FileHandle& file = locked->file;
  if (Status kept = KeepPrivate(file, mode, path); !kept) return kept;
  Result<int64_t> oldLength = platform::FileLength(file);
  if (!oldLength) return oldLength.failure();
  LineEnds ends;
  int64_t readAt = 0;
  int64_t writeAt = *oldLength;
  auto write = [&](const std::string& text) -> Status {
    Status written = platform::WriteAt(file, writeAt, text);
    writeAt += static_cast<int64_t>(text.size());
    return written;
  };
  for (;;) {
    Result<std::string> piece = platform::ReadAt(*from, readAt, pieceSize);
    Status done = piece ? write(ends.Next(*piece)) : Status(piece.failure());
    if (done && piece->size() < pieceSize) done = write(ends.Finish());
    if (!done) {
      // Leave no part of the lines behind; the failure is what the caller hears about.
      (void)platform::Truncate(file, *oldLength);
      return done;
    }
    if (piece->size() < pieceSize) return Status::Ok();
    readAt += static_cast<int64_t>(piece->size());
  }
}

Status appendOrderForm(const DosPath& storeOrderFile, const CheckoutOrder& order,
                       const StoreRecord& store, std::span<const NumberedCartLine> lines,
                       const platform::DateTime& when, const AppendSteps& steps) {
  return AppendTextLocked(storeOrderFile, OrderFormText(order, store, lines, when), steps);
}

Status writeOrderForm(const DosPath& orderDownloadFile, const CheckoutOrder& order,
                      const StoreRecord& store, std::span<const NumberedCartLine> lines,
                      const platform::DateTime& when) {
  std::string text = OrderFormText(order, store, lines, when);
  Result<platform::FileHandle> file = platform::CreateOrTruncate(orderDownloadFile, kOrderFileMode);
  if (!file) return file.failure();
  // The file is replaced whole, so it may as well be the caller's alone even when an old one
  // had wider rights; card details are not written into a file others may read.
  if (::fchmod(file->fd(), kOrderFileMode) != 0) {
    return platform::FailureFromErrno(errno, "chmod", orderDownloadFile.written());
  }
  Status written = platform::WriteAll(*file, text);
  if (!written) (void)platform::Truncate(*file, 0);
  return written;
}

std::vector<std::string> SplitOrders(std::string_view fileText) {
  std::vector<std::string> orders;
  size_t lineStart = 0;
  bool inOrder = false;
  while (lineStart < fileText.size()) {
    size_t end = fileText.find_first_of("\r\n", lineStart);
    size_t next = end == std::string_view::npos ? fileText.size() : end + 1;
    if (end != std::string_view::npos && fileText[end] == '\r' && next < fileText.size() &&
        fileText[next] == '\n') {
      ++next;
    }
    if (fileText[lineStart] == '\x01') {
      orders.emplace_back();
      inOrder = true;
    }
    if (inOrder) orders.back() += fileText.substr(lineStart, next - lineStart);
    lineStart = next;
  }
  return orders;
}

Result<std::vector<std::string>> ReadStoreOrders(const DosPath& path) {
  if (!platform::FindExisting(path)) return std::vector<std::string>{};
  Result<std::string> text = platform::ReadWholeFile(path, int64_t{1} << 30);
  if (!text) return text.failure();
  return SplitOrders(*text);
}

}  // namespace malldata
