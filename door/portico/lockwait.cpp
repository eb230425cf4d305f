#include "door/portico/lockwait.h"

#include <cstdint>
#include <functional>
#include <optional>

#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "door/portico/sysopkeys.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/sessionsignals.h"
#include "platform/status.h"

namespace portico {
namespace {

// One pass of the guards: may end the session (throws SessionEnded).
void WatchWhileLocked(Session& session) {
  // What the door wrote before the wait ("Processing Your Order Now....") reaches the caller
  // now, not when the lock comes.
  FlushToCaller(session);
  CheckLimits(session);
  // SIGTERM or SIGINT from the BBS ends the session as a lost carrier does, a local one too.
  if (platform::SessionEndSignal() != 0) CarrierLost(session);
  platform::CommPort& port = session.port();
  if (!session.state.localMode) {
    // The carrier test reads what the line holds, so a hang-up is seen even while no key is read.
    if (!port.CarrierPresent() || port.CarrierLossSignalled()) {
      port.ClearCarrierSignal();
      CarrierLost(session);
    }
  }
  // The sysop's keys: the function keys are served; a lock wait takes no typing.
  while (std::optional<int> key = session.console().ReadKey()) {
    session.state.lastActivity = SecondsOfDay(session);
    if (platform::key::IsExtended(*key)) (void)SysopKey(session, *key);
  }
}

}  // namespace

platform::LockWait SessionLockWait(Session& session) {
  const platform::Result<int> seconds = platform::LockSecondsSetting(session.machine.settings);
  return platform::LockWait{
      .limitSeconds = seconds ? *seconds : platform::kDefaultLockSeconds,
      .clock = &session.clock(),
      .keepWaiting =
          [&session](int64_t) {
            WatchWhileLocked(session);
            return true;
          },
  };
}

}  // namespace portico
