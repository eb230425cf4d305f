// The start and the end of a door session: start-up from the command line, the configuration
// file and the drop file; the session clock; the end of the session, the failure report and the
// error log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/portico/session.h"
#include "platform/clock.h"

namespace portico {

// Turns the command line, the configuration file and the drop file into a running session, draws
// the status line and opens the caller's port. Ends the session (throws SessionEnded) when
// start-up fails.
void StartSession(Session& session);

// Waits n * 18 ticks of the PC clock (about n seconds).
void Delay(Session& session, int seconds);
// Hours * 3600 + minutes * 60 + seconds of the session clock.
int32_t SecondsOfDay(Session& session);
// The same in milliseconds (the clock counts hundredths).
int64_t MillisecondsOfDay(Session& session);
// Milliseconds from `startMs` (a MillisecondsOfDay value) to now, across midnight too.
int64_t MillisecondsSince(Session& session, int64_t startMs);

// Says goodbye (mode 'Y') or not ('N'), writes the drop file back, releases the port and ends
// the program with exit code 0 by throwing SessionEnded.
[[noreturn]] void EndSession(Session& session, char mode);
// Shows "ERROR!" and the failure text locally, appends the line to PORTICO.ERR and ends the
// program without write-back (throws SessionEnded).
[[noreturn]] void FatalError(Session& session, int code, int position);
// Appends the failure's line to PORTICO.ERR, in one piece or not at all (then it is said on
// stderr); the session goes on. A `detail` (what failed, never a secret) follows the line's
// time after two blanks, control bytes blanked.
void LogFailure(Session& session, int code, int position, std::string_view detail = {});
// The same, once a session for each `what` (a file name) and code: a damaged file met on every
// screen is logged the first time. True when the line was written now.
bool LogFailureOnce(Session& session, std::string_view what, int code, int position);
// The text of a run-time failure code ("File not found" for 53, "Undefined error" when unknown).
std::string_view FailureText(int code);
// One PORTICO.ERR line without its CR LF:
// "Portico: ERROR #  53  in Line 30  ON 03-14-1994 AT 21:07:55".
std::string ErrorLogLine(int code, int position, const platform::DateTime& when);

// The whole command tail, upper-cased, words joined by one blank.
std::string CommandTail(const Session& session);
// True when the command tail asks for a local test session.
bool IsLocalTestSession(const Session& session);

}  // namespace portico
