// The order manager: views, deletes and prints the store order file "<store code>.ORD" that the
// owner brought home from the BBS.
#pragma once

#include <functional>

#include "offline/ownerkit/ownerkit.h"

namespace ownerkit {

// The order manager's menu until "  Quit" or Escape. Delete and print are each followed by the
// view; a missing order file ends the view with its failure.
platform::Status OrderHistory(Owner& owner);

// Every line of the file on a black screen; each order clears the screen and starts with
// "Order # <n>"; at the end "Press Enter to Continue: ".
platform::Status ViewOrders(Owner& owner);

// Empties the orders away under the file's whole-file lock, which the door and postrel take for
// every append: an order appended meanwhile waits for the lock and lands in a fresh file.
// `whileLocked`, when set, runs while the lock is held (tests use it).
platform::Status DeleteOrders(Owner& owner, const std::function<void()>& whileLocked = {});

// Runs the print command with the order file as its last argument.
platform::Status PrintOrders(Owner& owner);

}  // namespace ownerkit
