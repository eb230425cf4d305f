// Update archives "*.ILL" read in-process with libzip (platform/zipwriter.h writes them). A
// received archive is listed from its directory, then unpacked as streams into files of a work
// folder, within a size limit on the whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace postrel {

// An entry as read: the name stored in the archive (untouched, possibly hostile) and its content.
struct ReadEntry {
  std::string name;
  bool isDirectory = false;
  std::string bytes;  // empty for a directory
};

// The most entries an update archive may hold: the seen-by file and the three files of 3,333
// stores, more than a mall folder of 10,000 files holds. An archive of more is refused unread,
// and this BBS packs its own updates into archives of at most this many.
inline constexpr size_t kMaxArchiveEntries = 10000;

// Every entry of the archive with its content, all in memory: for archives of a known small size
// (those this BBS wrote). A file that is not a ZIP archive, whose entries cannot be read back
// (damage, a bad checksum), or that holds more than `limit` bytes in all is failure 57 saying so.
platform::Result<std::vector<ReadEntry>> ReadArchive(const std::string& archivePath,
                                                     uint64_t limit = 64ull << 20);

// An entry as the archive's directory describes it, before anything is unpacked.
struct ArchiveMember {
  std::string name;  // as stored (untouched, possibly hostile)
  bool isDirectory = false;
  bool isSymbolicLink = false;  // marked as a link by a Unix ZIP tool
  uint64_t declaredSize = 0;    // what the directory says; it may lie
};

// The members in archive order. A file that is not a ZIP archive, whose directory is damaged, or
// that holds more than kMaxArchiveEntries entries is failure 57 saying so. Only a regular file is
// opened, and never in a way that waits (a FIFO of that name is refused as none).
platform::Result<std::vector<ArchiveMember>> ListArchive(const std::string& archivePath);

// What unpacking gave: a file of the work folder for every member, in order, or why the archive
// itself is refused.
struct UnpackedArchive {
  std::vector<std::string> files;  // on disk; empty for a folder
  std::optional<std::string> refusal;
};

// Unpacks every member of the archive, a chunk at a time, into a new file of `folder` each
// (named by its index), so memory stays the same whatever the archive holds. `limit` is
// STOREVIA_ARCHIVE_LIMIT, the most bytes of all members together; one member may take all of it.
// A member longer than its declared size, more than `limit` bytes in all, damage or a bad checksum
// are a refusal naming the member, found while the bytes stream and whatever the directory
// declared; the files unpacked so far stay for the caller to remove. A file that cannot be written
// there (a full disk) is a failure.
platform::Result<UnpackedArchive> UnpackArchive(const std::string& archivePath,
                                                const std::string& folder, uint64_t limit);

}  // namespace postrel
