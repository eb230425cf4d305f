// USERS.SYS: the caller's record of PCBoard's USERS.SYS (258 bytes, or 285 from version 1500
// on), read after the PCBOARD.SYS, PCBOARD.DAT and user file record beside it; all three
// records are rewritten in place at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kUsersSysFormat;

inline constexpr size_t kUsersSysShortSize = 258;
inline constexpr size_t kUsersSysLongSize = 285;
inline constexpr const char* kUsersSysRecord = "USERS.SYS";

// Record 1 of USERS.SYS in either layout; a shorter one is failure 62 at position 0.
platform::Status ParseUsersSysRecord(std::string_view bytes, CallerRecord& caller);
// `now` gives the time of day stored in the record.
std::string RenderUsersSysRecord(const CallerRecord& caller, const SessionState& state,
                                 const platform::DateTime& now);

// The day number of a yymmdd date of the 1900s as USERS.SYS stores the expiry date: days since
// the end of 1899, an unsigned 16-bit number (dates from September 1989 on pass 32767).
uint16_t ExpiryDayNumber(std::string_view yymmdd);

}  // namespace portico
