// Orders that other BBSes sent here: every received order file is checked, then appended whole
// to the local store order file of its name, exactly once, and deleted from the inbound folder.
#pragma once

#include "netmail/postrel/run.h"

namespace postrel {

// Step 7: every order file of the inbound folder ("<code>.ORD", "<code>.<tag>.ORD" and every
// duplicate name the mailer gave one, received.h), in the order they arrived, is appended under
// the store order file's lock to the file of its store code, each append noted first (appendjournal.h), and deleted once
// the appends of its batch are on disk. A file for a store this BBS does not know stays in the
// inbound folder and is a problem of the run; one that is not order blocks or is larger than
// STOREVIA_ORDER_LIMIT (orderfilecheck.h), or a symbolic link, goes to the quarantine folder with
// the reason, nothing of it appended.
Status ReceiveOrders(const Run& run);

}  // namespace postrel
