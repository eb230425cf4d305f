// The names of the folders a program looks into: a folder is listed once and then kept current
// by the kernel's notes (inotify) of every name created, renamed or deleted in it, by this
// program or any other, so a lookup without regard to case or a listing by pattern reads no
// folder of thousands of files again and never misses a name made meanwhile. A folder the kernel
// cannot watch (a network file system, no watches left) is read afresh every time. One whose
// changes since it was last looked at number several times the names it holds is forgotten and
// read afresh at its next look: its notes cost more than a fresh read, and each change there
// would go on being sent to this program. A program keeps its index in its
// platform::PathResolver (dosfs.h); a lookup without one reads the folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// One program's kept listings; its PathResolver holds it, and the lookups below take it.
class FolderIndex {
 public:
  FolderIndex();
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  // How many times this index has read a folder from the disk (for tests).
  long FolderReads() const;

 private:
  friend std::optional<std::string> FindNameInFolder(const std::string&, std::string_view,
                                                     FolderIndex*);
  friend Result<std::vector<std::string>> FilesInFolder(const std::string&, std::string_view,
                                                        const std::string&, FolderIndex*);
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// The entry of `folder` equal to `name` without regard to case (ASCII letters), the smallest such
// name when several variants exist; nothing when there is none or the folder cannot be read.
// `index` keeps the folder's listing (null: the folder is read now).
std::optional<std::string> FindNameInFolder(const std::string& folder, std::string_view name,
                                            FolderIndex* index);

// The normal files of `folder` (a symbolic link counts as what it points to) whose names match
// the DOS `pattern` without regard to case, in listing order, through `index` as above.
// `shownAs` names the folder in a failure.
Result<std::vector<std::string>> FilesInFolder(const std::string& folder, std::string_view pattern,
                                               const std::string& shownAs, FolderIndex* index);

}  // namespace platform
