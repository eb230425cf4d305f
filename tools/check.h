// mallutil check: the problems of a mall directory that the door and postrel would meet, each
// named with its file: short store files, product files of broken length, stores without
// registry file, registry files of the wrong line count, store, product and registry texts
// holding control bytes, order files others than their owner may read, unreadable files, folders
// under a mall file's name, and two files whose names differ only in case.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/status.h"

namespace tools {

struct MallProblem {
  std::string file;  // the name on disk, inside the mall directory
  std::string what;
};

// Every problem found: store files first, then product, registry, order and network control
// files, each kind in the order of their names. A directory that cannot be listed is a failure.
platform::Result<std::vector<MallProblem>> CheckMall(const platform::DosPath& directory);

// "<file>: <what>", terminal-safe (malldata::TerminalSafe).
std::string ProblemLine(const MallProblem& problem);

}  // namespace tools
