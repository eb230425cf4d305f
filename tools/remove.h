// mallutil remove: takes a store out of a mall without losing the orders waiting for it. The
// store's order file "<code>.ORD" is sent to the store's home first, as postrel sends it, when the
// home is another BBS this mall can send netmail to; otherwise (the store is homed here, or its
// orders cannot be routed) it is moved aside into the folder REMOVED of the mall directory and the
// sysop is told where. Then every other file of the store ("<code>.*") is deleted.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/settings.h"

namespace tools {

inline constexpr const char* kRemovedFolder = "REMOVED";

struct RemoveRequest {
  std::string mallDirectory;
  std::string code;
  // Asked with what is about to go, before anything is changed; false leaves the store as it is.
  std::function<bool(const std::string& what)> confirm;
};

// 0 done, 1 failed or not confirmed, 3 postrel runs on the mall (nothing done). What it does goes
// to `out`, failures to `err`.
int RemoveStore(const RemoveRequest& request, const platform::Settings& settings,
                platform::Clock& clock, std::FILE* out, std::FILE* err);

}  // namespace tools
