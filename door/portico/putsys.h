// PUTSYS: at the end of a session the BBS gets its drop file back in the format it was read in
// (the formats themselves are the units of dropfiles/), with the time left, the minutes used,
// the sysop's changes and every carried line and record.
#pragma once

#include "door/portico/session.h"
#include "platform/status.h"

namespace portico {

// Writes the drop file of session.state.dropFileType back from the session: text files are
// replaced whole (CR LF lines, through a temporary name, keeping the file's mode), binary
// records are rewritten in place. Nothing is written for kNone, GTUSER.BBS and DOOR32.SYS.
platform::Status WriteDropFile(Session& session);

}  // namespace portico
