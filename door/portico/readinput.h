// Key and line input: the field's prompt, echo and editing, arrow words, time limits; the guards
// every input pass runs (the limits, the carrier, the sysop keys) and the waits with the caller on
// the line.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/portico/session.h"

namespace portico {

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
// Shows the prompt and reads a key or a line into session.state.lastInput: the typed text, "UP",
// "DOWN", "LEFT" or "RIGHT" in arrow-key mode, "-1" after the field's timeout, or the escape
// character when the sysop ended a chat. Serves the sysop keys and the limits meanwhile.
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
// The door's sleep while it waits with the caller on the line (for an answer, for a lock another
// node holds): sends what the door has written (acting on a carrier loss the sending finds),
// takes in what the caller has sent meanwhile, brings the local screen up to date, then sleeps
// until a new byte from the caller may have come, the line hangs up, or `milliseconds` have
// passed. Local keys do not end it; ReadInput serves them.
void WaitOnLine(Session& session, int milliseconds);

}  // namespace portico
