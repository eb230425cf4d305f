// Orders leaving for other BBSes: store order files of stores that live elsewhere go through the
// spool folder as file attaches to their home BBS (received ones: receiveorders.h).
#pragma once

#include <string>
#include <vector>

#include "netmail/postrel/run.h"
#include "netmail/postrel/site.h"
#include "platform/status.h"

namespace postrel {

// Removes what the tosser holds a copy of: every spooled order file, and every update archive of
// the mall directory, whose message is still in the netmail folder and marked Sent (a tosser that
// copies attachments, as CrashMail II does, marks it so). A file whose message is gone belongs to
// the mailer, which sends it from where it lies and deletes it: it is never deleted here, and its
// spool folder goes once the mailer has emptied it.
Status ClearSentAttachments(const Run& run);

// Step 6: every "*.ORD" of the mall directory whose registry file names another BBS is moved,
// by rename under its lock into a spool folder of its own and attached to a message to that BBS;
// the orders that come after start a new local file. The spooled file has a name of its own for
// the batch (sentnames.h), so the store's next orders go out beside it at once, and no tosser or
// mailer ever takes one batch for another. Cart files and order files without a registry file
// stay where they are.
Status SendOrders(const Run& run);
// The same for the order files `names` of the mall directory (as listed), in their order.
Status SendOrderFiles(const Run& run, const std::vector<std::string>& names);

}  // namespace postrel
