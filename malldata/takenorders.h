// What a store owner has taken of a store order file "<store code>.ORD" (downloaded at the door,
// or looked through and printed in ownerkit): its first bytes, told by their length, the orders
// they hold and a fingerprint. Deleting the orders removes exactly those bytes under the file's
// lock, so an order that came in since, from another node or from postrel, stays for the owner's
// next look.
#pragma once

#include <cstdint>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

struct TakenOrders {
  int64_t length = 0;  // bytes from the start of the file
  int64_t orders = 0;  // orders that start within them (lines opening with the byte 0x01)
  uint64_t fingerprint = 0;
  bool operator==(const TakenOrders&) const = default;
};

// The whole file as it is now, read under its lock, so an order another node is appending is
// in it whole or not at all. A missing file is nothing taken.
Result<TakenOrders> TakeOrders(const DosPath& path, const platform::LockWait& wait = {});
// The file's first `length` bytes (all of them when it is shorter), under its lock.
Result<TakenOrders> TakeOrdersUpTo(const DosPath& path, int64_t length,
                                   const platform::LockWait& wait = {});

struct OrdersDeleted {
  bool stillThere = true;  // the file still began with the bytes taken; false: nothing deleted
  int64_t deleted = 0;     // orders deleted
  int64_t kept = 0;        // orders after them, kept
};

// Deletes the bytes taken from the start of the file when, under its lock, the file still begins
// with exactly those bytes; what follows them stays under the file's name (written to a new file
// that replaces the old one, so a crash leaves one or the other whole). A file left empty is
// deleted. When the file no longer begins with them (the orders were sent on, deleted or replaced
// meanwhile) nothing is deleted.
// The lock is waited for as `wait` says (a wait that gives up is failure 24, nothing deleted).
Result<OrdersDeleted> DeleteTakenOrders(const DosPath& path, const TakenOrders& taken,
                                        const platform::LockWait& wait = {});

}  // namespace malldata
