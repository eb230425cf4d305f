// SFDOORS.DAT: Spitfire's 33 lines (the last is optional).
#pragma once

#include <string>
#include <string_view>

#include "door/portico/dropfiles/dropfile.h"

namespace portico {

extern const DropFileFormat kSfdoorsDatFormat;

platform::Status ParseSfdoorsDat(std::string_view bytes, const platform::DateTime& now,
                                 CallerRecord& caller, SessionState& state);
std::string RenderSfdoorsDat(const CallerRecord& caller, const SessionState& state);

}  // namespace portico
