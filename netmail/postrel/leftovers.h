// The temporary files of an earlier run that was killed or lost its machine: files written under a
// passing name and not yet renamed into place, which no later run would otherwise ever remove.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"

namespace postrel {

// Whether `name` is a temporary file of a process other than a living one: "<name>.<pid>.<n>~"
// (a file being replaced, a message being written) whose process has ended, or, in the folder
// where postrel makes its update archives (`archiveFolder`), "<archive>.ILL.<six letters or
// digits>", an archive libzip was still writing. Only postrel writes archives there, and a run
// holds the run lock while it does.
bool IsLeftover(std::string_view name, bool archiveFolder);

// Removes the leftovers of earlier runs from the mall directory, the netmail folder and the
// quarantine folder, one screen line each; returns the names removed. Called while the run lock
// is held. A file that cannot be removed is passed over: the run goes on, and the next one tries
// again.
std::vector<std::string> RemoveLeftovers(const MallSite& site, Screen& screen);

}  // namespace postrel
