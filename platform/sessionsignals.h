// The signals that end a door session as a hang-up does: SIGTERM (the BBS, or a socat in front
// of the door when the caller's side closes) and SIGINT (a door run by hand). Their handler only
// notes the signal; the caller's line then reports its carrier gone, so whatever wait the door
// is in takes the carrier-loss path (drop file written back, node freed). SIGHUP is caught too
// and left to the line itself: the next read finds the caller's terminal gone.
#pragma once

namespace platform {

// Installs the handlers. A handler, unlike an ignored signal, is reset for the programs the
// door starts, so a transfer program still ends on them as it would without the door.
void CatchSessionEndSignals();

// The signal that asked the session to end (SIGTERM or SIGINT), 0 while none has.
int SessionEndSignal();

// Forgets a noted signal (for tests that raise one in-process).
void ClearSessionEndSignal();

}  // namespace platform
