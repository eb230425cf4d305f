// SFDOORS.DAT: Spitfire's 33 lines (the last is optional).
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kSfdoorsDatFormat;

platform::Status ParseSfdoorsDat(std::string_view bytes, const platform::DateTime& now,
                                 CallerRecord& caller, SessionState& state);
std::string RenderSfdoorsDat(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
