// DOOR.SYS: 52 lines (the short forms end after line 31, 32 or 33), the most common format.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kDoorSysFormat;

// The reader from the file's bytes; `now` gives the logon time when line 44 is empty.
platform::Status ParseDoorSys(std::string_view bytes, const platform::DateTime& now,
                              CallerRecord& caller, SessionState& state);
// The file as written back, CR LF after every line; the time left is state.timeLeft.
std::string RenderDoorSys(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
