#include "offline/toolkit/lockwait.h"

#include <cstdint>
#include <functional>
#include <string>

#include "platform/cellbuffer.h"

namespace toolkit {

platform::LockWait ScreenLockWait(platform::TextScreen& screen, int limitSeconds) {
  return platform::LockWait{
      .limitSeconds = limitSeconds,
      .clock = &screen.clock(),
      .keepWaiting =
          [&screen, limitSeconds, said = false](int64_t waitedMs) mutable {
            if (!said && waitedMs >= 1000) {
              said = true;
              std::string line = " Waiting for a file another program is using (at most " +
                                 std::to_string(limitSeconds) + " seconds) ...";
              line.resize(80, ' ');
              screen.WriteText(25, 1, line, platform::MakeAttr(15, 4));
              screen.Present();
            }
            return true;
          },
  };
}

}  // namespace toolkit
