// mallutil demo: a small mall to try the door, the offline programs and postrel on: three
// stores with departments and products (sales running today, an unlimited and an empty stock),
// their registry files (one store at home on another BBS), a received order, the screens and
// transfer scripts of demo/, a door configuration, MAIL.CFG and node.dat, and LOGINS.TXT with
// the store manager logins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/status.h"

namespace tools {

// The text file of the demo mall that lists its store manager logins.
inline constexpr const char* kLoginsFileName = "LOGINS.TXT";

// What the sysop needs to try the store manager menu.
struct DemoStore {
  std::string code;
  std::string password;
};

// Writes the demo mall into `directory` (created when missing; files of the same names are
// replaced) with sales relative to `now`. `demoFiles` is the folder of the screens, help texts
// and transfer scripts to copy in; `scrambleKey` is the registry password key of the mall.
platform::Result<std::vector<DemoStore>> WriteDemoMall(const std::string& directory,
                                                       const std::string& demoFiles,
                                                       const platform::DateTime& now,
                                                       std::string_view scrambleKey);

}  // namespace tools
