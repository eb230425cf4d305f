// TRIBBS.SYS: TriBBS's 18 lines, read untrimmed.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kTribbsSysFormat;

platform::Status ParseTribbsSys(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state);
std::string RenderTribbsSys(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
