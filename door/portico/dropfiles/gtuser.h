// GTUSER.BBS: GT Power's one line of blank-separated fields; read only, never written back.
// The port and node come from lines 5 and 6 of the door's configuration file.
#pragma once

#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kGtuserBbsFormat;

platform::Status ParseGtuserBbs(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state);

}  // namespace portico
