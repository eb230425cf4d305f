// DOOR32.SYS: 11 lines naming the caller's line (0 local, 1 serial, 2 telnet socket) and its
// handle, written by today's BBSes; read only, never written back.
#pragma once

#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kDoor32SysFormat;

// Comm type, handle, speed, BBS name, record, real name, alias, level, minutes left,
// emulation, node.
platform::Status ParseDoor32Sys(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state);

}  // namespace portico
