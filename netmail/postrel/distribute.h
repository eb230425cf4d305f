// Store updates between the BBSes of the network: this BBS's changed stores packed into an update
// archive for every BBS of the node list, and a received archive checked, unpacked and forwarded
// to every BBS but the one it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/run.h"

namespace postrel {

// Moves the requests of "update.log" into "UPDATE.WRK" under the log's lock and empties the log,
// so requests made while the run works wait in "update.log" for the next run. Requests left in
// "UPDATE.WRK" by a run that did not finish are kept and sent with these. Returns the store codes
// to distribute (none when there is no request).
Result<std::vector<std::string>> TakeOverUpdateLog(const MallSite& site);
// The same, but a log another program keeps locked past the lock limit (a door stopped while it
// added a request) is a problem of the run: its requests wait there for the next run, and the
// requests already in "UPDATE.WRK" are returned.
Result<std::vector<std::string>> TakeOverUpdateLog(const Run& run);
// The end of a run: the distributed requests are done.
Status FinishUpdateLog(const MallSite& site);

// Step 4: packs the stores of `codes` with a seen-by file naming this BBS and every group of the
// node list, gives each store the next version (versions.h), and sends an archive of its own
// (sentnames.h) to every group; more stores than one archive may hold (kMaxArchiveEntries) go in
// several. Only stores homed here are sent: a request for another is a problem, since every
// other BBS refuses a store's files from anywhere but its home.
Status DistributeUpdates(const Run& run, const std::vector<std::string>& codes);

// Whether an archive entry is one postrel unpacks: "SEENBY.DAT" or "<store code>" with ".INF",
// ".STR" or ".DPT", a plain name without any folder (any case).
bool IsMallEntryName(std::string_view name);

// Step 5: every update archive of the inbound folder ("*.ILL" and the mailer's duplicate names of
// one, see received.h). Each is unpacked only when its seen-by file names a BBS of the node list,
// every entry is a mall entry and every store it carries may be taken from where it comes
// (acceptance.h); otherwise it is moved to the quarantine folder, nothing is written, and the
// reason is a problem. The stores new here are forwarded first, to the BBSes of the node list its
// seen-by file does not name, then unpacked with their versions noted, and the archive deleted
// last, so a failure on the way leaves it for the next run to take in whole. A store held here in
// that version or a newer one, and a store homed here coming back, are passed over with a line on
// the screen.
Status ReceiveUpdates(const Run& run);

}  // namespace postrel
