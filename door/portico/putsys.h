// PUTSYS: the drop-file write-back. At the end of a session the BBS gets its file back in the
// format it was read in, with the time left, the minutes used, the sysop's changes and every
// carried line and record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/portico/getsys.h"

namespace portico {

// Writes the drop file of session.state.dropFileType back from the session: text files are
// replaced whole (CR LF lines, through a temporary name, keeping the file's mode), binary
// records are rewritten in place. Nothing is written for kNone, GTUSER.BBS and DOOR32.SYS.
std::optional<DropFileFailure> WriteDropFile(Session& session);

// The text formats as written back, CR LF after every line. The time left is state.timeLeft.
std::string RenderCallinfoBbs(const CallerRecord& caller, const SessionState& state);
std::string RenderDoorSys(const CallerRecord& caller, const SessionState& state);
std::string RenderDorinfoDef(const CallerRecord& caller, const SessionState& state);
std::string RenderSfdoorsDat(const CallerRecord& caller, const SessionState& state);
std::string RenderUserinfoDat(const CallerRecord& caller, const SessionState& state);
std::string RenderTribbsSys(const CallerRecord& caller, const SessionState& state);

// The binary records as written back, from the carried records.
std::string RenderPcboardSysRecord(const CallerRecord& caller, const SessionState& state,
                                   PcboardUse use);
std::string RenderPcboardUserRecord(const CallerRecord& caller);
// `now` gives the time of day stored in the record.
std::string RenderUsersSysRecord(const CallerRecord& caller, const SessionState& state,
                                 const platform::DateTime& now);

// The day number of a yymmdd date of the 1900s as USERS.SYS stores the expiry date: days since
// the end of 1899, an unsigned 16-bit number (dates from September 1989 on pass 32767).
uint16_t ExpiryDayNumber(std::string_view yymmdd);

}  // namespace portico
