// GETSYS: the drop-file readers. Each BBS format is turned into the one CallerRecord (and the
// few SessionState fields the formats decide); the carried lines and records keep what the
// write-back needs to give the BBS its file back unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/session.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"

namespace portico {

// Why a drop file could not be read: the failure code of the door's failure table (53 file not
// found, 62 input past end, ...), the format's position number (20, 30, 40, ...) and a line for
// the log.
struct DropFileFailure {
  int code;
  int position;
  std::string message;
};

// Reads session.state.dropFilePath (DOS form allowed, any case) as session.state.dropFileType
// and fills session.caller and the SessionState fields the formats set. USERINFO.DAT reads the
// DOOR.SYS of its directory first; GTUSER.BBS expects comPort and nodeNumber already set from
// the configuration file. A PCBOARD.SYS with an empty connect speed, and a PCBOARD.SYS beside
// USERS.SYS that is too short (after "Error reading PCBOARD.SYS"), end the program: this throws
// SessionEnded{0}.
std::optional<DropFileFailure> ReadDropFile(Session& session);

// The position numbers of the readers, for the failure report.
namespace position {
inline constexpr int kCallinfoBbs = 20;
inline constexpr int kDoorSys = 30;
inline constexpr int kDoor32Sys = 32;
inline constexpr int kDorinfoDef = 40;
inline constexpr int kGtuserBbs = 45;
inline constexpr int kPcboardSys = 50;
inline constexpr int kTribbsSys = 73;
inline constexpr int kUserinfoDat = 75;
inline constexpr int kSfdoorsDat = 120;
inline constexpr int kUsersSys = 0;
}  // namespace position

// Record sizes of the binary formats.
inline constexpr size_t kPcboardSysSize = 128;
inline constexpr size_t kPcboardUserSize = 400;
inline constexpr size_t kUsersSysShortSize = 258;
inline constexpr size_t kUsersSysLongSize = 285;
// The names the binary records are carried under in CallerRecord::carriedRecords.
inline constexpr const char* kPcboardSysRecord = "PCBOARD.SYS";
inline constexpr const char* kPcboardUserRecord = "USERS";
inline constexpr const char* kUsersSysRecord = "USERS.SYS";

// The lines of a text drop file, at most `maxLines`: CR LF ends a line (a lone LF or CR too),
// Ctrl-Z ends the file. Lines are returned as read, blanks included.
std::vector<std::string> DropFileLines(std::string_view bytes, int maxLines);

// The readers of the text formats, from the file's bytes. `now` is the clock time the formats
// take the logon time or today's date from. Each sets state.dropFileType.
std::optional<DropFileFailure> ParseCallinfoBbs(std::string_view bytes, CallerRecord& caller,
                                                SessionState& state);
std::optional<DropFileFailure> ParseDoorSys(std::string_view bytes, const platform::DateTime& now,
                                            CallerRecord& caller, SessionState& state);
// `path` is the drop file's path as written: its node digit is the node number.
std::optional<DropFileFailure> ParseDorinfoDef(std::string_view bytes, std::string_view path,
                                               const platform::DateTime& now, CallerRecord& caller,
                                               SessionState& state);
std::optional<DropFileFailure> ParseSfdoorsDat(std::string_view bytes, const platform::DateTime& now,
                                               CallerRecord& caller, SessionState& state);
// Read after the DOOR.SYS of its directory: its values replace those of DOOR.SYS.
std::optional<DropFileFailure> ParseUserinfoDat(std::string_view bytes, CallerRecord& caller,
                                                SessionState& state);
std::optional<DropFileFailure> ParseGtuserBbs(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state);
std::optional<DropFileFailure> ParseTribbsSys(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state);
// DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet socket), handle, speed, BBS name, record,
// real name, alias, level, minutes left, emulation, node.
std::optional<DropFileFailure> ParseDoor32Sys(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state);

// PCBOARD.SYS read as the drop file itself, or beside a USERS.SYS (which supplies the password,
// the minutes used and the names itself).
enum class PcboardUse { kDropFile, kBesideUsersSys };

// The 128-byte PCBOARD.SYS record (a shorter one is failure 62). Returns false, with nothing
// else changed, when its connect speed is empty: the program then ends without a word.
std::optional<bool> ParsePcboardSysRecord(std::string_view record, PcboardUse use,
                                          CallerRecord& caller, SessionState& state);
// PCBOARD.DAT: line 29 is the user file's path, line 78 the exit-after-caller switch. A file
// of fewer than 119 lines is failure 62 at `position`.
std::optional<DropFileFailure> ParsePcboardDat(std::string_view bytes, int position,
                                               CallerRecord& caller);
// One 400-byte record of the PCBoard user file (carried whole for the write-back).
void ParsePcboardUserRecord(std::string_view record, PcboardUse use, CallerRecord& caller);
// Record 1 of USERS.SYS in either layout (258 bytes, or 285 from version 1500 on).
std::optional<DropFileFailure> ParseUsersSysRecord(std::string_view bytes, CallerRecord& caller);

// The path of PCBOARD.DAT: `pcbdat` (the environment variable) when not empty, else the drop
// file's path with its last three characters replaced by "DAT".
std::string PcboardDatPath(std::string_view dropFilePath, std::string_view pcbdat);

// A path written in a drop file or the configuration (DOS form, any case) as it is on disk;
// relative paths are taken in `directory` when it is not empty.
std::string DropFileDiskPath(std::string_view written, std::string_view directory);

}  // namespace portico
