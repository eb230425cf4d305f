// ZIP archives written in-process with libzip, readable by any ZIP tool: postrel's update archives
// and the owner kit the build packs. Entries are plain names (no folders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// An entry to pack: its name in the archive and either a file on disk or bytes in memory.
struct ArchiveEntry {
  std::string name;
  std::string sourcePath;  // a file on disk, read when the archive is written; or
  std::string bytes;       // the content itself when sourcePath is empty
  uint32_t unixMode = 0;  // when set, the permission bits unzip gives the file (0755 for a program)
};

// Sees each entry's bytes as they are packed: exactly what the archive holds, even of a file that
// changes while it is read. `index` is the entry's place in the list given to WriteArchive.
class PackingObserver {
 public:
  virtual ~PackingObserver() = default;
  // The entry is read from its start; bytes seen of it before (a second reading) no longer count.
  virtual void Begin(size_t index) = 0;
  virtual void Bytes(size_t index, std::string_view bytes) = 0;
  // The entry was read to its end: its bytes seen since Begin are all the archive holds of it.
  virtual void End(size_t index) = 0;
};

// Writes a new archive holding `entries`, in order, readable by its owner alone (an update
// archive carries registry files). An existing file of that name is failure 58 (the caller moves
// the name on); a source file that cannot be read is failure 53 and no archive is left behind.
// `observer`, when given, sees the bytes packed.
Status WriteArchive(const std::string& archivePath, const std::vector<ArchiveEntry>& entries,
                    PackingObserver* observer = nullptr);

}  // namespace platform
