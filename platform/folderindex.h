// The names of the folders the program looks into: a folder is listed once and then kept current
// by the kernel's notes (inotify) of every name created, renamed or deleted in it, by this
// program or any other, so a lookup without regard to case or a listing by pattern reads no
// folder of thousands of files again and never misses a name made meanwhile. A folder the kernel
// cannot watch (a network file system, no watches left) is read afresh every time. One whose
// changes since it was last looked at number several times the names it holds is forgotten and
// read afresh at its next look: its notes cost more than a fresh read, and each change there
// would go on being sent to this program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// The entry of `folder` equal to `name` without regard to case (ASCII letters), the smallest such
// name when several variants exist; nothing when there is none or the folder cannot be read.
std::optional<std::string> FindNameInFolder(const std::string& folder, std::string_view name);

// The normal files of `folder` (a symbolic link counts as what it points to) whose names match
// the DOS `pattern` without regard to case, in listing order. `shownAs` names the folder in a
// failure.
Result<std::vector<std::string>> FilesInFolder(const std::string& folder, std::string_view pattern,
                                               const std::string& shownAs);

// How many times a folder has been read from the disk by this process (for tests).
long FolderReadsSoFar();

}  // namespace platform
