/*
 * Opens ZIP archives with libzip and either reads all entries into memory, lists them from the
 * directory, or streams them into numbered files of a work folder. All three ways start in
 * OpenForReading, which takes only a regular file with a bounded number of entries. Unpacking
 * lists the archive first and adds up the declared sizes, then opens it a second time and counts
 * the real bytes in one running total. What is wrong with the archive comes back from unpacking as
 * a refusal inside a successful result; a file that cannot be created or written is a failure.
 */
#include "netmail/postrel/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/dosfs.h"
#include "platform/ziperrors.h"

namespace postrel {

using platform::Failure;
using platform::Result;
using platform::Status;

namespace {

using ArchiveHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Opened without waiting: a FIFO put in the place of a received archive would hold the run for
// ever at its open; only a regular file is read.
Result<ArchiveHandle> OpenForReading(const std::string& archivePath) {
  const int fd = ::open(archivePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return platform::FailureFromErrno(errno, "open", archivePath);
  struct stat st;
  // The check is made on the open descriptor, not on the path, so the file checked is the file
  // read even when the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{platform::failure::kDeviceIoError, archivePath + " is not a file"};
  }
  int error = 0;
  // ZIP_CHECKCONS adds libzip's stricter consistency checks to the open. On success the descriptor
  // belongs to libzip, so no later path closes it.
  zip_t* opened = zip_fdopen(fd, ZIP_CHECKCONS, &error);
  if (opened == nullptr) {
    ::close(fd);  // still ours when libzip refused it
    return Failure{platform::failure::kDeviceIoError,
                   archivePath + " is not a ZIP archive (" + platform::ZipErrorText(error) + ")"};
  }
  const zip_int64_t count = zip_get_num_entries(opened, 0);
  // Exactly 10000 entries pass and 10001 are refused. No ArchiveHandle owns the archive yet, so it
  // is discarded by hand here.
  if (count > static_cast<zip_int64_t>(kMaxArchiveEntries)) {
    zip_discard(opened);
    return Failure{platform::failure::kDeviceIoError,
                   archivePath + " holds " + std::to_string(count) + " entries, more than the " +
                       std::to_string(kMaxArchiveEntries) + " an update archive may hold"};
  }
  // Discarding is enough to close it, as the archive is only read and has no changes to write
  // back.
  return ArchiveHandle(opened, zip_discard);
}

// "the limit of <n> bytes (STOREVIA_ARCHIVE_LIMIT)", as every refusal for size names it.
std::string LimitText(uint64_t limit) {
  return "the limit of " + std::to_string(limit) + " bytes (STOREVIA_ARCHIVE_LIMIT)";
}

// A Unix tool keeps the file mode in the upper 16 bits of the external attributes: 0xA1FF0000
// shifted down is 0xA1FF, octal 0120777, a link. An entry whose attributes cannot be read counts
// as no link.
bool MarkedAsLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0) return false;
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Streams one member into the new file `target`; a refusal (the archive's fault) or a failure
// (this machine's), counting its bytes into `total`.
Result<std::optional<std::string>> UnpackMember(zip_t* archive, zip_uint64_t index,
                                                const ArchiveMember& member,
                                                const std::string& target, uint64_t limit,
                                                uint64_t& total) {
  using Refusal = std::optional<std::string>;
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0),
                                                          zip_fclose);
  if (!file)
    return Refusal("cannot read " + member.name + ": " + platform::ZipArchiveErrorText(archive));
  // O_EXCL makes the create fail when anything of that name exists, a link included, so no earlier
  // file is written over.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", target);
  platform::FileHandle out(fd, target);
  static constexpr size_t kChunk = 64 * 1024;
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.get(), kChunk);
    // A checksum can only be compared once the content has been read, so part of a damaged member
    // may already be on disk when it is refused.
    if (got < 0)
      return Refusal(member.name + " is damaged (" + platform::ZipFileErrorText(file.get()) + ")");
    if (got == 0) break;
    // Both counts grow before the chunk is written, so a chunk that passes either bound never
    // reaches the file. With 3 bytes declared, a first read of 7 is refused with nothing written.
    written += static_cast<uint64_t>(got);
    total += static_cast<uint64_t>(got);
    if (written > member.declaredSize) {
      return Refusal(member.name + " holds more than the " + std::to_string(member.declaredSize) +
                     " bytes it declares");
    }
    if (total > limit) {
      return Refusal("it unpacks to more than " + LimitText(limit) + ", passed in the entry \"" +
                     member.name + "\"");
    }
    if (Status stored =
            platform::WriteAll(out, std::string_view(chunk.get(), static_cast<size_t>(got)));
        !stored) {
      return stored.failure();
    }
  }
  // The loop has already ruled out more bytes than declared, so a difference here means fewer: 7
  // read where 6000 were declared.
  if (written != member.declaredSize) {
    return Refusal(member.name + " holds fewer bytes than it declares");
  }
  // An empty optional means the member was unpacked whole.
  return Refusal();
}

}  // namespace

// One bad entry fails the whole read, and the entries read before it are dropped.
Result<std::vector<ReadEntry>> ReadArchive(const std::string& archivePath, uint64_t limit) {
  Result<ArchiveHandle> opened = OpenForReading(archivePath);
  if (!opened) return opened.failure();
  ArchiveHandle& archive = *opened;
  std::vector<ReadEntry> entries;
  uint64_t total = 0;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, with no conversion to UTF-8.
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) < 0) {
      return Failure{platform::failure::kDeviceIoError,
                     archivePath + ": " + platform::ZipArchiveErrorText(archive.get())};
    }
    ReadEntry entry;
    entry.name = stat.name != nullptr ? stat.name : "";
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    if (!entry.isDirectory) {
      // The size must be known and fit before memory is taken for it. Subtracting cannot wrap,
      // because each size added to `total` has passed this test: with a limit of 100 and 60 taken,
      // 40 fits and 41 is refused.
      if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > limit - total) {
        return Failure{platform::failure::kDeviceIoError,
                       archivePath + ": the entry " + entry.name + " takes it past " +
                           std::to_string(limit) + " bytes, more than is read in memory"};
      }
      total += stat.size;
      std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
          zip_fopen_index(archive.get(), index, 0), zip_fclose);
      if (!file) {
        return Failure{platform::failure::kDeviceIoError,
                       archivePath + ": cannot read " + entry.name + ": " +
                           platform::ZipArchiveErrorText(archive.get())};
      }
      entry.bytes.resize(stat.size);
      zip_int64_t got = zip_fread(file.get(), entry.bytes.data(), stat.size);
      // One byte more shows an entry longer than its directory says.
      char extra;
      // Only 0 from the second read is a proper end: 1 is a byte too many, and -1 an error such as
      // a checksum that does not match.
      if (got != static_cast<zip_int64_t>(stat.size) || zip_fread(file.get(), &extra, 1) != 0) {
        return Failure{platform::failure::kDeviceIoError,
                       archivePath + ": " + entry.name + " is damaged"};
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Reads no content. Member i of the result is entry i of the archive, which UnpackArchive relies
// on when it opens entries by index. Folders and links are only flagged here, not refused.
Result<std::vector<ArchiveMember>> ListArchive(const std::string& archivePath) {
  Result<ArchiveHandle> opened = OpenForReading(archivePath);
  if (!opened) return opened.failure();
  zip_t* archive = opened->get();
  std::vector<ArchiveMember> members;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) < 0) {
      return Failure{platform::failure::kDeviceIoError,
                     archivePath + ": " + platform::ZipArchiveErrorText(archive)};
    }
    ArchiveMember member;
    member.name = stat.name != nullptr ? stat.name : "";
    member.isDirectory = !member.name.empty() && member.name.back() == '/';
    member.isSymbolicLink = MarkedAsLink(archive, static_cast<zip_uint64_t>(index));
    // A size the directory does not give counts as larger than any limit.
    member.declaredSize = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : UINT64_MAX;
    members.push_back(std::move(member));
  }
  return members;
}

// `folder` must exist already and hold no file named by a member's index, since each target is
// created new. A failure to list or open the archive is turned into a refusal with the same text.
Result<UnpackedArchive> UnpackArchive(const std::string& archivePath, const std::string& folder,
                                      uint64_t limit) {
  Result<std::vector<ArchiveMember>> members = ListArchive(archivePath);
  if (!members) return UnpackedArchive{{}, members.failure().detail};
  Result<ArchiveHandle> opened = OpenForReading(archivePath);
  if (!opened) return UnpackedArchive{{}, opened.failure().detail};
  UnpackedArchive unpacked;
  // The directory's word is checked first, so a large archive is refused before anything is
  // unpacked; the streamed bytes are counted all the same, as the directory may lie.
  uint64_t declared = 0;
  for (const ArchiveMember& member : *members) {
    if (member.isDirectory) continue;
    // Testing each size alone first lets the refusal name that size, and keeps a missing size,
    // UINT64_MAX, out of the sum below.
    if (member.declaredSize > limit) {
      unpacked.refusal =
          "the entry \"" + member.name + "\" is too large: " +
          (member.declaredSize == UINT64_MAX ? std::string("it declares no size")
                                             : std::to_string(member.declaredSize) + " bytes") +
          ", more than " + LimitText(limit);
      return unpacked;
    }
    // The sum is cut to one past the limit, which is enough to show it was passed. For members of
    // 7 and 5000 bytes, a limit of 5007 passes and 5006 is refused at the second.
    declared = std::min(declared + member.declaredSize, limit + 1);
    if (declared > limit) {
      unpacked.refusal = "it unpacks to more than " + LimitText(limit) +
                         ", passed in the entry \"" + member.name + "\"";
      return unpacked;
    }
  }
  uint64_t total = 0;
  for (size_t index = 0; index < members->size(); ++index) {
    const ArchiveMember& member = (*members)[index];
    // A folder gets an empty path and nothing on disk, so files[i] still belongs to member i.
    if (member.isDirectory) {
      unpacked.files.emplace_back();
      continue;
    }
    // The index names the file, so a stored name such as "../X" never becomes part of a path, and
    // two members of the same name do not collide.
    const std::string target = folder + "/" + std::to_string(index);
    Result<std::optional<std::string>> refused =
        UnpackMember(opened->get(), index, member, target, limit, total);
    // Noted before the outcome is looked at, so a refusal's list includes the half-written file.
    // When the member could not be opened, the last path has no file behind it.
    unpacked.files.push_back(target);
    if (!refused) return refused.failure();
    if (*refused) {
      unpacked.refusal = *refused;
      return unpacked;
    }
  }
  return unpacked;
}

}  // namespace postrel
