// The order form, the printable text of one order, and the files that carry it: the store order
// file "<store code>.ORD" (orders appended one after the other, each opening with a line holding
// the byte 0x01) and the order download file "ORDER.<node>". Order files hold card numbers, so
// they are readable by their owner only: created so, and made so again before every append.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/cart.h"
#include "malldata/checkout.h"
#include "malldata/fields.h"
#include "malldata/store.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

inline constexpr mode_t kOrderFileMode = 0600;

// The whole form, every line ended by CR LF, written at `when` ("Date: mm-dd-yyyy",
// "Time: hh:mm:ss"). `lines` are the cart lines not deleted, with their record numbers.
std::string OrderFormText(const CheckoutOrder& order, const StoreRecord& store,
                          std::span<const NumberedCartLine> lines, const platform::DateTime& when);

// Takes away whatever rights others than its owner have on an order file, open under its lock,
// before anything is appended to it: one restored, copied or left by an older install as 0644
// must not take a caller's address or card number as it is, whoever created it. A failure
// (the door's user does not own the file) means nothing may be written.
Status KeepOrderFilePrivate(const platform::FileHandle& file, const DosPath& path);
// Appends `text` to the file in one write while holding the whole-file lock, creating the file
// (mode 0600) when missing; a failed write cuts the file back to its old length, so no part of
// `text` is left. postrel appends received orders through it. When `mode` grants nobody but the
// owner, an existing file with wider rights (0644 from an older install, a restore or a copy) is
// made owner-only before the text goes in; when it cannot be, nothing is written.
Status AppendTextLocked(const DosPath& path, std::string_view text, mode_t mode = kOrderFileMode);
// The same with the lock waited for as `wait` says (a wait that gives up is failure 24, nothing
// written), and a step of the caller's own under the lock: `beforeWrite` is told where the text is
// about to go (the locked file and its length) and may stop the append with a failure, nothing
// written.
struct AppendSteps {
  mode_t mode = kOrderFileMode;
  platform::LockWait wait = {};
  std::function<Status(const platform::FileHandle& file, int64_t offset, std::string_view text)>
      beforeWrite = nullptr;
};
Status AppendTextLocked(const DosPath& path, std::string_view text, const AppendSteps& steps);
// Appends the lines of the file `source` to `path` as AppendTextLocked does, every line ended by
// CR LF whatever ended it in `source`, read and written `pieceSize` bytes at a time so that a file
// of any size costs the same memory; an empty `source` adds nothing and creates no file. A failure
// cuts `path` back to its old length. The file's rights are kept as AppendTextLocked keeps them.
Status AppendLinesLocked(const DosPath& path, const DosPath& source, mode_t mode = kOrderFileMode,
                         size_t pieceSize = 64 * 1024);
// Appends one order form to the store order file (as AppendTextLocked).
Status appendOrderForm(const DosPath& storeOrderFile, const CheckoutOrder& order,
                       const StoreRecord& store, std::span<const NumberedCartLine> lines,
                       const platform::DateTime& when, const AppendSteps& steps = {});
// Creates or replaces the order download file with one order form (mode 0600 when new).
Status writeOrderForm(const DosPath& orderDownloadFile, const CheckoutOrder& order,
                      const StoreRecord& store, std::span<const NumberedCartLine> lines,
                      const platform::DateTime& when);

// The orders of a store order file text: a new order starts at every line whose first byte is
// 0x01; each order is its text from that line up to the next one (CR LF kept). Text before the
// first such line is not an order and is dropped.
std::vector<std::string> SplitOrders(std::string_view fileText);
// The orders of a store order file; a missing file has none.
Result<std::vector<std::string>> ReadStoreOrders(const DosPath& path);

}  // namespace malldata
