// The order manager: views, deletes and prints the store order file "<store code>.ORD" that the
// owner brought home from the BBS. The viewer pages through the orders and can go back; what the
// owner has seen to the end of an order, or printed, is what Delete Orders removes without asking.
#pragma once

#include <string>

#include "offline/ownerkit/ownerkit.h"
#include "platform/status.h"

namespace ownerkit {

// The order manager's menu until "  Quit" or Escape. Print is followed by the view; what a
// delete did is said under the menu.
platform::Status OrderHistory(Owner& owner);

// The orders a page at a time on a black screen, each order from a page of its own with
// "Order # <n>" under it: Enter (or PgDn, Space) the next page, B (or PgUp) the page before, Q or
// Escape leaves; after the last page Enter leaves. A missing order file is the failure.
platform::Status ViewOrders(Owner& owner);

// Deletes the orders the owner has seen (viewed to their end, or printed) in this run, when the
// file still begins with them; orders after them stay. With none seen it asks first, saying how
// many orders it would delete. The sentence that says what was done.
platform::Result<std::string> DeleteOrders(Owner& owner);

// Runs the print command with the order file as its last argument; the orders printed count as
// seen.
platform::Status PrintOrders(Owner& owner);

}  // namespace ownerkit
