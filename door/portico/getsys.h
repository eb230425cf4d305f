// GETSYS: the session's drop file read at the start (the formats themselves are the units of
// dropfiles/); what only a session can do, saying "Error reading PCBOARD.SYS" on the local
// screen and ending the program, happens here.
#pragma once

#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/session.h"
#include "platform/status.h"

namespace portico {

// What the drop-file readers and the write-back take from the session: the configured path,
// the working directory, the clock time and the PCBDAT setting.
DropFileContext DropFileContextOf(Session& session);

// Reads session.state.dropFilePath (DOS form allowed, any case) as session.state.dropFileType
// and fills session.caller and the SessionState fields the formats set. A PCBOARD.SYS with an
// empty connect speed, and a PCBOARD.SYS beside USERS.SYS that is missing or too short (after
// "Error reading PCBOARD.SYS"), end the program: this throws SessionEnded{0}.
platform::Status ReadDropFile(Session& session);

}  // namespace portico
