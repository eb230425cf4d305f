// What the caller's terminal speaks: ANSI graphics found out by a cursor query, and the caller's
// character set (code page 437 or UTF-8), set or found out by a second query.
#pragma once

#include <optional>
#include <string_view>

#include "door/portico/session.h"
#include "platform/callercharset.h"

namespace portico {

// The character set of the BBS's callers (STOREVIA_CALLER_CHARSET): found out for each caller
// by the graphics detection, or the same for all of them.
enum class CharsetSetting { kAuto, kCp437, kUtf8 };

// Sets ansiOn when the caller's terminal answers an ANSI cursor-position query. With the
// character-set setting at auto it then learns whether the terminal speaks UTF-8: after a carriage
// return it sends one two-byte UTF-8 character and asks for the cursor again; a cursor one column
// on is a UTF-8 terminal, two columns on (or no answer) code page 437. The probe is blanked out.
void DetectGraphics(Session& session);
// What the probe sends: the character after a carriage return, and the second query.
inline constexpr std::string_view kCharsetProbe = "\r\xC3\xA9\x1b[6n";
// What blanks the probe's one or two cells afterwards.
inline constexpr std::string_view kCharsetProbeErase = "\r  \r";
// The caller's character set from now on; their output is translated at the port.
void SetCallerCharset(Session& session, platform::CallerCharset charset);
// True when the caller's terminal speaks UTF-8 (its typed characters arrive as code page bytes).
bool CallerOnUtf8(const Session& session);
// STOREVIA_CALLER_CHARSET's value ("auto", "cp437", "utf8"; empty is auto); nothing when unknown.
std::optional<CharsetSetting> CharsetSettingOf(std::string_view text);
// The session's setting; auto when it is unknown (the program refuses to start with one).
CharsetSetting CallersCharsetSetting(const Session& session);

}  // namespace portico
