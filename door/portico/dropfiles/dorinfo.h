// DORINFOx.DEF: 13 lines (the last is optional); the digit x of the name is the node number.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kDorinfoDefFormat;

// `path` is the drop file's path as written: its node digit is the node number.
platform::Status ParseDorinfoDef(std::string_view bytes, std::string_view path,
                                 const platform::DateTime& now, CallerRecord& caller,
                                 SessionState& state);
std::string RenderDorinfoDef(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
