// Store updates between the BBSes of the network: this BBS's changed stores packed into an update
// archive for every BBS of the node list, and a received archive checked, unpacked and forwarded
// to every BBS but the one it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "platform/clock.h"

namespace postrel {

// Problems that do not stop the run but make its exit status non-zero (a refused archive).
using Problems = std::vector<std::string>;

// "MMDDSSMM.ILL" from the clock: month, day, seconds, minutes.
std::string UpdateArchiveName(const platform::DateTime& when);
// The name from the clock, moved on (as an eight-digit number) while a file of that name exists
// in the mall directory or the tosser still holds a copy of that name.
std::string FreeUpdateArchiveName(const MallSite& site, const platform::DateTime& when);

// Moves the requests of "update.log" into "UPDATE.WRK" under the log's lock and empties the log,
// so requests made while the run works wait in "update.log" for the next run. Requests left in
// "UPDATE.WRK" by a run that did not finish are kept and sent with these. Returns the store codes
// to distribute (none when there is no request).
Result<std::vector<std::string>> TakeOverUpdateLog(const MallSite& site);
// The end of a run: the distributed requests are done.
Status FinishUpdateLog(const MallSite& site);

// Step 4: packs the stores of `codes` and sends the archive to every group of the node list; more
// stores than one archive may hold (kMaxArchiveEntries) go in several.
Status DistributeUpdates(const MallSite& site, const std::vector<std::string>& codes,
                         NetmailWriter& writer, platform::Clock& clock, Screen& screen,
                         Problems& problems);

// Whether an archive entry is one postrel unpacks: "SEENBY.DAT" or "<store code>" with ".INF",
// ".STR" or ".DPT", a plain name without any folder (any case).
bool IsMallEntryName(std::string_view name);

// Step 5: every update archive of the inbound folder ("*.ILL" and the mailer's duplicate names of
// one, see received.h), oldest first. Each is unpacked only when its seen-by file
// names a BBS of the node list and every entry is a mall entry; otherwise it is moved to the
// quarantine folder, nothing is written, and the reason is a problem. A new update is forwarded
// first, then unpacked, and the archive deleted last, so a failure on the way leaves it for the
// next run to take in whole.
Status ReceiveUpdates(const MallSite& site, NetmailWriter& writer, platform::Clock& clock,
                      Screen& screen, Problems& problems);

}  // namespace postrel
