// Update archives "*.ILL": ZIP archives made and read in-process with libzip, readable by any ZIP
// tool. Entries are plain names (no folders); reading never writes anything to disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosfs.h"

namespace postrel {

// An entry to pack: its name in the archive and either a file on disk or bytes in memory.
struct ArchiveEntry {
  std::string name;
  std::string sourcePath;  // a file on disk, read when the archive is written; or
  std::string bytes;       // the content itself when sourcePath is empty
  uint32_t unixMode = 0;   // when set, the permission bits unzip gives the file (0755 for a program)
};

// Writes a new archive holding `entries`, in order. An existing file of that name is failure 58
// (the caller moves the name on); a source file that cannot be read is failure 53 and no archive
// is left behind.
platform::Status WriteArchive(const std::string& archivePath,
                              const std::vector<ArchiveEntry>& entries);

// An entry as read: the name stored in the archive (untouched, possibly hostile) and its content.
struct ReadEntry {
  std::string name;
  bool isDirectory = false;
  std::string bytes;  // empty for a directory or an entry over the size limit
  bool tooLarge = false;
};

// The largest entry postrel reads into memory; a product file of 32767 records is 16.8 MB.
inline constexpr uint64_t kMaxEntryBytes = 32ull * 1024 * 1024;

// Every entry of the archive with its content. A file that is not a ZIP archive, or whose entries
// cannot be read back (damage, a bad checksum), is failure 57 saying so.
platform::Result<std::vector<ReadEntry>> ReadArchive(const std::string& archivePath);

}  // namespace postrel
