// Orders between the BBSes: store order files of stores that live elsewhere leave through the
// spool folder as file attaches to their home BBS; received order files are appended whole to the
// local store order files.
#pragma once

#include "netmail/postrel/distribute.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"

namespace postrel {

// Removes what the mailer has sent: every spooled order file, and every update archive of the
// mall directory, that no unsent message of the netmail folder attaches any more. A tosser that
// copies attachments and marks the message Sent would otherwise leave them to be sent again.
Status ClearSentAttachments(const MallSite& site, Screen& screen);

// Step 6: every "*.ORD" of the mall directory whose registry file names another BBS is moved,
// under its lock, into a spool folder of its own and attached to a message to that BBS; the local
// file is left empty for the orders that come after. While an unsent message still attaches a
// spooled copy of the same file, or the tosser still holds its copy (MallSite::TosserHolds), the
// new orders wait here (a tosser that copies attachments by name would let the second copy
// replace the first). Cart files and order files without a registry file stay where they are.
Status SendOrders(const MallSite& site, NetmailWriter& writer, Screen& screen, Problems& problems);

// Step 7: every "*.ORD" of the inbound folder is appended whole, under the lock, to the store order
// file of the same name and then deleted. A file for a store this BBS does not know stays in the
// inbound folder.
Status ReceiveOrders(const MallSite& site, Screen& screen, Problems& problems);

}  // namespace postrel
