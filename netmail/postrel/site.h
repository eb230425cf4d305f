// What a run knows of its BBS: the mall directory on disk, MAIL.CFG, the node list and the netmail
// and inbound folders, with small file helpers the steps share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/netfiles.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace postrel {

using platform::DosPath;
using platform::Failure;
using platform::Result;
using platform::Status;

// Folders postrel keeps in the mall directory: order files on their way out, one folder per
// message, and received archives that were refused.
inline constexpr std::string_view kSpoolFolder = "SPOOL";
inline constexpr std::string_view kQuarantineFolder = "QUARANTN";
// The work folder a received archive is unpacked into, emptied before and after each archive.
inline constexpr std::string_view kUnpackFolder = "UNPACK";
// The update log once the run has taken it over.
inline constexpr std::string_view kUpdateWorkName = "UPDATE.WRK";

// Files a step handles between two syncs of the file system: what must be on disk before a file
// is moved on or deleted is written for all of them and made durable at once: 1,000, or half the
// files the process may have open when that is less.
size_t BatchFiles();

struct MallSite {
  // How the run's paths find their files: the settings' drive table for MAIL.CFG's folders.
  platform::PathResolver paths;
  std::string directory;  // the mall directory on disk
  malldata::MailConfig config;
  std::vector<malldata::NodeAddress> nodeList;
  DosPath netmail;  // on disk, from MAIL.CFG
  DosPath inbound;
  // STOREVIA_TOSSER_COPIES: where the tosser keeps its copies of attached files until the mailer
  // has sent them (CrashMail II's PACKETDIR); empty when unset.
  DosPath tosserCopies;
  // STOREVIA_ARCHIVE_LIMIT: the most bytes a received update archive may unpack to, all entries
  // together (kDefaultArchiveLimit when unset).
  uint64_t archiveLimit = 0;
  // STOREVIA_ORDER_LIMIT: the most bytes a received order file may hold (kDefaultOrderLimit when
  // unset).
  uint64_t orderLimit = 0;
  // The registry password key in force (STOREVIA_SCRAMBLE_KEY).
  std::string scrambleKey;
  // STOREVIA_ORDER_WAIT_LIMIT: the seconds orders may wait on their way out before a run reports
  // them (stranded.h).
  int64_t orderWaitLimit = 0;
  // How a lock a door or another program holds on a mall file is waited for: STOREVIA_LOCK_SECONDS
  // on the run's clock (set by the run). A store whose file stays locked waits for the next run.
  platform::LockWait lockWait;

  // The mall directory and a file of it.
  DosPath Directory() const { return paths.Path(directory); }
  DosPath File(std::string_view name) const { return paths.Path(directory, name); }
  // A file of the inbound folder.
  DosPath InboundFile(std::string_view name) const { return inbound.Child(name); }
  // "<inbound path as configured><separator><name>", as the screen shows it.
  std::string InboundShown(std::string_view name) const;
  // This BBS's address as addresses are compared.
  std::string OwnAddressText() const { return malldata::AddressText(config.address); }
  // Whether the tosser still holds an unsent copy of a file of this name: a tosser that copies
  // attachments by name replaces such a copy with the next file of the same name.
  bool TosserHolds(std::string_view name) const;
};

// 256 MB: fifteen stores of the largest product file (32767 records, 16.8 MB) in one archive.
inline constexpr uint64_t kDefaultArchiveLimit = 256ull * 1024 * 1024;

// 64 MB: some 40,000 orders in one received order file, more than a store's busiest BBS gathers
// between two runs.
inline constexpr uint64_t kDefaultOrderLimit = 64ull * 1024 * 1024;

// STOREVIA_ARCHIVE_LIMIT: a whole number of bytes, or of kilobytes, megabytes or gigabytes with
// the letter K, M or G after it ("512M"), from 1 byte to 1024 G; kDefaultArchiveLimit when unset.
// Anything else is failure 5 naming the setting.
Result<uint64_t> ArchiveLimitSetting(const platform::Settings& settings);
// STOREVIA_ORDER_LIMIT, in the same form; kDefaultOrderLimit when unset.
Result<uint64_t> OrderLimitSetting(const platform::Settings& settings);

// A configured folder: absolute paths (POSIX or DOS form, a drive letter through `paths`) as they
// are, relative ones inside the mall directory.
DosPath ConfiguredFolder(const platform::PathResolver& paths, const std::string& mallDirectory,
                         const std::string& path);

// Reads MAIL.CFG and node.dat of `mallDirectory` and takes the tosser's folder, the archive limit,
// the orders' wait limit, the lock limit and the scramble key from the settings. A missing or bad
// file, folder or setting is a failure whose detail names it and what is wrong with it.
Result<MallSite> LoadSite(const std::string& mallDirectory, const platform::Settings& settings);

// Moves a file into `folder` (created when missing) under its own name, or the name with ".1",
// ".2", ... when that is taken; across file systems by copy and delete (a symbolic link is moved
// as a link, never followed). Returns the new path.
Result<std::string> MoveIntoFolder(const DosPath& file, const DosPath& folder);

// The modification time of a file (any case) in seconds since 1970; nothing when it is not there.
std::optional<int64_t> ModificationTime(const DosPath& file);

// Flushes an existing file to the disk.
Status SyncExisting(const DosPath& path);

// Creates `folder` when it does not exist (in any case).
Status EnsureFolder(const DosPath& folder);

}  // namespace postrel
