// Orders leaving for other BBSes: store order files of stores that live elsewhere go through the
// spool folder as file attaches to their home BBS (received ones: receiveorders.h).
#pragma once

#include "netmail/postrel/distribute.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"

namespace postrel {

// Removes what the tosser holds a copy of: every spooled order file, and every update archive of
// the mall directory, whose message is still in the netmail folder and marked Sent (a tosser that
// copies attachments, as CrashMail II does, marks it so). A file whose message is gone belongs to
// the mailer, which sends it from where it lies and deletes it: it is never deleted here, and its
// spool folder goes once the mailer has emptied it.
Status ClearSentAttachments(const MallSite& site, Screen& screen);

// Step 6: every "*.ORD" of the mall directory whose registry file names another BBS is moved,
// by rename under its lock into a spool folder of its own and attached to a message to that BBS;
// the orders that come after start a new local file. While an unsent message still attaches a
// spooled copy of the same file, or the tosser still holds its copy (MallSite::TosserHolds), the
// new orders wait here (a tosser that copies attachments by name would let the second copy
// replace the first); so they do for a few seconds after the tosser marked such a message Sent.
// Each spooled copy gets a time of its own (SetInFlightTime). Cart files and order files without a
// registry file stay where they are.
Status SendOrders(const MallSite& site, NetmailWriter& writer, Screen& screen, Problems& problems);

}  // namespace postrel
