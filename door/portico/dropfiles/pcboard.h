// PCBOARD.SYS: PCBoard's 128-byte record, read with PCBOARD.DAT (which names the user file)
// and the caller's 400-byte record of the user file; both records are rewritten in place at
// the end. A USERS.SYS drop file (userssys.h) reads the same files beside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/sessionstate.h"
#include "platform/status.h"

namespace portico {

extern const DropFileFormat kPcboardSysFormat;

inline constexpr size_t kPcboardSysSize = 128;
inline constexpr size_t kPcboardUserSize = 400;
// The user record opens with the user's name, blank-padded.
inline constexpr size_t kPcboardUserNameSize = 25;
// The names the records are carried under in CallerRecord::carriedRecords.
inline constexpr const char* kPcboardSysRecord = "PCBOARD.SYS";
inline constexpr const char* kPcboardUserRecord = "USERS";

// PCBOARD.SYS read as the drop file itself, or beside a USERS.SYS (which supplies the password,
// the minutes used and the names itself).
enum class PcboardUse { kDropFile, kBesideUsersSys };

// The PCBOARD.SYS record: a shorter one is failure 62 at position 50; an empty connect speed
// is kEndSilently, with nothing else changed.
platform::Result<DropFileRead> ParsePcboardSysRecord(std::string_view record, PcboardUse use,
                                                     CallerRecord& caller, SessionState& state);
// PCBOARD.DAT: line 29 is the user file's path, line 78 the exit-after-caller switch. A file
// of fewer than 119 lines is failure 62 at `position`.
platform::Status ParsePcboardDat(std::string_view bytes, int position, CallerRecord& caller);
// One record of the PCBoard user file (carried whole for the write-back).
void ParsePcboardUserRecord(std::string_view record, PcboardUse use, CallerRecord& caller);

// The path of PCBOARD.DAT: `pcbdat` (the environment setting) when not empty, else the
// PCBOARD.SYS path with its last three characters replaced by "DAT".
std::string PcboardDatPath(std::string_view pcboardSysPath, std::string_view pcbdat);

// After a PCBOARD.SYS at `pcboardSysPath`: PCBOARD.DAT and the caller's user file record.
platform::Status ReadPcboardCompanions(const DropFileContext& context,
                                       std::string_view pcboardSysPath, PcboardUse use,
                                       int position, CallerRecord& caller);
// Rewrites the caller's record of the user file (none when the record number is not positive);
// a record that no longer holds the caller's name is left as it is, failure 63 at `position`.
platform::Status WritePcboardUserRecord(const DropFileContext& context, const CallerRecord& caller,
                                        int position);

// The records as written back, from the carried records.
std::string RenderPcboardSysRecord(const CallerRecord& caller, const SessionState& state,
                                   PcboardUse use);
std::string RenderPcboardUserRecord(const CallerRecord& caller);

}  // namespace portico
