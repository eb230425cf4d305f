// USERINFO.DAT: WWIV's 19 lines, read after the DOOR.SYS of its directory; its values replace
// those of DOOR.SYS, and only USERINFO.DAT is written back.
#pragma once

#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kUserinfoDatFormat;

platform::Status ParseUserinfoDat(std::string_view bytes, CallerRecord& caller,
                                  SessionState& state);
// The file as written back; line 16 says "Y" when the caller hung up.
std::string RenderUserinfoDat(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
