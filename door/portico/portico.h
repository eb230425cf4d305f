// The framework core of the door: start-up from the command line, the configuration file and the
// drop file; key and line input with the time limits, the carrier watch and the sysop keys; the
// sysop chat and shell; the end of the session; the display of screen files and graphics detection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/portico/session.h"

namespace portico {

// Turns the command line, the configuration file and the drop file into a running session, draws
// the status line and opens the caller's port. Ends the session (throws SessionEnded) when
// start-up fails.
void StartSession(Session& session);

// Shows `prompt` and reads a key or a line into session.state.lastInput: the typed text, "UP",
// "DOWN", "LEFT" or "RIGHT" in arrow-key mode, "-1" after `timeout` seconds (0 = never), or the
// escape character when the sysop ended a chat. Serves the sysop keys and the limits meanwhile.
void ReadInput(Session& session, int maxLen, int32_t timeout, int echoFg, int echoBg,
               int autoReturn, std::string_view prompt, int promptFg, int promptBg, int row,
               int col, int echo);

// How the local screen shows what is typed: as typed, or one "*" a character (a card number is
// not for the sysop's eyes; the caller still sees the typing).
enum class LocalEcho { kShown, kMasked };

// ReadInput's field by name. Call sites give only what differs from an unlimited line without
// prompt, time limit or echo at the cursor:
//   ReadInput(session, {.maxLen = 1, .timeout = 180, .autoReturn = true, .prompt = "Choice: ",
//                       .promptFg = 11, .echo = true});
struct InputField {
  int maxLen = 0;       // 0 = no limit
  int32_t timeout = 0;  // seconds; 0 = never
  int echoFg = 0;
  int echoBg = 0;
  bool autoReturn = false;  // ends as soon as maxLen characters are typed
  std::string_view prompt = "";
  int promptFg = 0;
  int promptBg = 0;
  int row = 0;  // of the prompt; 0 = the cursor's
  int col = 0;
  bool echo = false;
  LocalEcho localEcho = LocalEcho::kShown;
};
void ReadInput(Session& session, const InputField& field);
// Waits for Enter at " Press (ENTER) to Continue ".
void PressEnter(Session& session);
// Waits for Enter or "E"; the caller tests lastInput.
void PressEnterOrExit(Session& session);
// 1 = drop what the port received (keys kept from an ANSI screen too), 2 = drop pending local
// keys, anything else = both.
void FlushInput(Session& session, int which);
// How soon after a text field that ended by reaching its length an Enter counts as typed with
// it (the caller's habit of ending every answer with Enter) rather than as the next answer.
inline constexpr int kEnterAfterFullFieldMs = 1000;
// True when `key` (a caller's byte or a local key) is an Enter that directly follows a field of
// more than one character that ended by reaching its length: it is passed over. Any key ends
// that moment. (A one-key field is a hot key; an Enter after it answers the next prompt.)
bool IsEnterAfterFullField(Session& session, int key);
// The inactivity and time-left check run on every input pass; may end the session.
void CheckLimits(Session& session);
// Carrier gone: ends a started session ("Carrier lost ..."), else notes it and goes local.
void CarrierLost(Session& session);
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
// Appends the failure's line to PORTICO.ERR (to stderr when the log cannot be written); the
// session goes on.
void LogFailure(Session& session, int code, int position);
// The same, once a session for each `what` (a file name) and code: a damaged file met on every
// screen is logged the first time. True when the line was written now.
bool LogFailureOnce(Session& session, std::string_view what, int code, int position);
// The text of a run-time failure code ("File not found" for 53, "Undefined error" when unknown).
std::string_view FailureText(int code);
// One PORTICO.ERR line without its CR LF:
// "Portico: ERROR #  53  in Line 30  ON 03-14-1994 AT 21:07:55".
std::string ErrorLogLine(int code, int position, const platform::DateTime& when);

// Serves one sysop key from the local keyboard (PC key code). Returns true when the key ends the
// running input (arrow words in arrow-key mode, Escape in a chat); lastInput is then set.
bool SysopKey(Session& session, int keyCode);
// F10: the chat with the caller; its minutes are given back to the caller.
void SysopChat(Session& session);
// F5: the sysop's command shell (STOREVIA_SHELL, else $SHELL, else /bin/sh) with the console
// given back to the terminal while it runs.
void SysopShell(Session& session);
// F9: switches the local display off or back on.
void ToggleLocalDisplay(Session& session);

// Shows a text screen file: cursor-movement files in one piece, others line by line with a
// paging prompt every 21 lines. pause 1 = PressEnter at the end; clearFirst 1 = ClearScreen first.
void ShowTextFile(Session& session, std::string_view name, int pause, int clearFirst);
// Sends an ANSI screen file unchanged in 256-byte chunks; Q, X or a blank from the caller or
// any local key stops it after the current chunk. Other keys the caller types meanwhile are
// kept for the next input.
void ShowAnsiFile(Session& session, std::string_view name);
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

// The whole command tail, upper-cased, words joined by one blank.
std::string CommandTail(const Session& session);
// True when the command tail asks for a local test session.
bool IsLocalTestSession(const Session& session);

}  // namespace portico
