// CALLINFO.BBS: Wildcat's 36 lines (older versions write 30), the speed as a code on line 2.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kCallinfoBbsFormat;

platform::Status ParseCallinfoBbs(std::string_view bytes, CallerRecord& caller,
                                  SessionState& state);
// The file as written back, always 36 lines; the time left is state.timeLeft.
std::string RenderCallinfoBbs(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
