// Lock waits inside a door session: while another node or postrel holds a lock on a mall file,
// the door keeps serving what every input pass serves (the time limits, the carrier, the sysop's
// keys) and gives up after the STOREVIA_LOCK_SECONDS limit.
#pragma once

#include "door/portico/session.h"
#include "platform/filelock.h"

namespace portico {

// A wait on the session's clock that may end the session meanwhile (carrier lost, time up,
// the sysop's hang-up key) as a key wait does. Typing waits in the port until the next input.
platform::LockWait SessionLockWait(Session& session);

}  // namespace portico
