// One run of postrel as its steps take it: the BBS it runs for, the writer of its messages, the
// run's clock, its screen and the problems it has met so far.
#pragma once

#include <string>
#include <vector>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "platform/clock.h"

namespace postrel {

// Problems that do not stop the run but make its exit status non-zero (a refused archive).
using Problems = std::vector<std::string>;

struct Run {
  const MallSite& site;
  NetmailWriter& writer;
  platform::Clock& clock;
  Screen& screen;
  Problems& problems;
};

}  // namespace postrel
