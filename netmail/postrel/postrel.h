// A run of postrel on one mall directory, in its nine steps: configuration, the message number,
// this BBS's store updates, a received update archive, outgoing and incoming orders, the update
// log, and the closing line.
#pragma once

#include <string>
#include <vector>

#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace postrel {

inline constexpr const char* kVersionText = "Postrel v1.00";
inline constexpr const char* kTitle =
    "Postrel v1.00 | NetWork Manager for Storevia Version .90 Shopping Door";

enum ExitStatus : int {
  kRunOk = 0,
  kRunFailed = 1,  // a step failed, or something was refused (an archive, an order file)
  kUsage = 2,
  kAlreadyRunning = 3,
};

struct RunOutcome {
  int exitStatus = kRunOk;
  // What went wrong, each naming its file; a failed step is the last.
  std::vector<std::string> errors;
};

// Runs postrel on `mallDirectory` (the mall directory on disk) with the program's settings. What
// is written before a failure stays; the update log is finished only by a run that reaches its
// end.
RunOutcome RunPostrel(const std::string& mallDirectory, platform::Clock& clock, Screen& screen,
                      const platform::Settings& settings);

}  // namespace postrel
