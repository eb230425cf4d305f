// The inbound folder as the receiving steps take it: the files of a received kind (received.h) in
// the order a run takes them, a refused one moved to the quarantine folder with its reason, and
// what lies there under a received name but is no file.
#pragma once

#include <string>
#include <vector>

#include "netmail/postrel/received.h"
#include "netmail/postrel/run.h"

namespace postrel {

// Says on the screen what the step searches the inbound folder for, and returns the files of
// `kind` there in the order the kind's row gives.
Result<std::vector<ReceivedFile>> SearchInbound(const Run& run, const ReceivedKind& kind);

// Moves the received file `name` of `kind` to the quarantine folder, unread or untaken: a problem
// of the run says `why`, what became of it and where it went, a screen line says `shortly`.
Status Quarantine(const Run& run, const ReceivedKind& kind, const std::string& name,
                  const std::string& why, const std::string& shortly);

// What the inbound folder holds under a name postrel takes (a name of any received kind, the
// mailer's duplicate names of them too) but cannot read as a file: a folder, a FIFO, a device, a
// link to nothing or to none of these. Each is a problem of the run, named, and stays where it
// is; none is ever opened.
void ReportWhatIsNoFile(const Run& run);

}  // namespace postrel
