// The drop files a BBS writes for its door: the table of formats (one unit per format holds its
// name match, type, position number, reader and write-back side by side) and the one reader and
// write-back that pick the format. The readers take a small context, never the door session, so
// they run without a terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/failurepositions.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace portico {

// What the readers and the write-back take from the session.
struct DropFileContext {
  // The drop file's path as configured (DOS form allowed, any case).
  std::string dropFilePath;
  // Relative paths are taken in this directory; empty means the current directory.
  std::string workingDirectory;
  // The clock time the formats take the logon time or today's date from.
  platform::DateTime now;
  // PCBoard's PCBDAT: the path of PCBOARD.DAT when it is not beside PCBOARD.SYS.
  std::string pcbdat;
  // The drive table the paths of the configuration and the drop files map through.
  platform::PathResolver paths;
};

// How a read that did not fail ends.
enum class DropFileRead {
  kRead,
  // A PCBOARD.SYS with an empty connect speed: the program ends without a word.
  kEndSilently,
  // The PCBOARD.SYS beside a USERS.SYS is missing or too short: "Error reading PCBOARD.SYS" is
  // said locally, then the program ends.
  kPcboardSysUnreadable,
};

// One drop-file format: everything the door asks about a format is here.
struct DropFileFormat {
  DropFileType type = DropFileType::kNone;
  // The name as the BBS writes it ("DOOR.SYS"; "DORINFOx.DEF").
  const char* name = "";
  // The position number of its failures in the error log.
  int position = position::kNone;
  // A PCBoard drop file (PCBOARD.SYS, or USERS.SYS beside one): the status line shows the
  // caller's sysop flag, which the sysop's keys set, and the key legend names ALT-N and ALT-X.
  bool pcboard = false;
  // Whether a path (upper-cased) names a file of this format.
  bool (*matches)(std::string_view upperPath);
  platform::Result<DropFileRead> (*read)(const DropFileContext& context, CallerRecord& caller,
                                         SessionState& state);
  // How the file goes back to the BBS at the end of the session; null for the formats that are
  // never written back (GTUSER.BBS, DOOR32.SYS).
  platform::Status (*writeBack)(const DropFileContext& context, const CallerRecord& caller,
                                const SessionState& state) = nullptr;
};

// Every format, in the order their names are tried.
std::span<const DropFileFormat* const> DropFileFormats();
// The format a drop file's path names (any case), or null when it names none.
const DropFileFormat* DropFileFormatOfPath(std::string_view path);
// The format of a type, or null for kNone.
const DropFileFormat* DropFileFormatOf(DropFileType type);
// True for the PCBoard drop files (DropFileFormat::pcboard).
bool IsPcboardType(DropFileType type);

// Reads the drop file of `type` at context.dropFilePath into the caller record and the few
// SessionState fields the formats decide (kNone reads nothing). USERINFO.DAT reads the DOOR.SYS
// of its directory first; GTUSER.BBS expects comPort and nodeNumber already set from the
// configuration file.
platform::Result<DropFileRead> ReadDropFile(const DropFileContext& context, DropFileType type,
                                            CallerRecord& caller, SessionState& state);
// Gives the BBS its drop file back in the format it was read in: text files are replaced whole
// (CR LF lines, through a temporary name, keeping the file's mode), binary records are rewritten
// in place. Nothing is written for kNone and the read-only formats.
platform::Status WriteDropFile(const DropFileContext& context, DropFileType type,
                               const CallerRecord& caller, const SessionState& state);

// The lines of a text drop file, at most `maxLines`: CR LF ends a line (a lone LF or CR too),
// Ctrl-Z ends the file. Lines are returned as read, blanks included.
std::vector<std::string> DropFileLines(std::string_view bytes, int maxLines);

// A path written in a drop file or the configuration (DOS form, any case) as it is on disk,
// through the context's drive table; relative paths are taken in its working directory.
std::string DropFileDiskPath(const DropFileContext& context, std::string_view written);

}  // namespace portico
