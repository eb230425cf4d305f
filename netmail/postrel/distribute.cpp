#include "netmail/postrel/distribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "netmail/postrel/archive.h"
#include "netmail/postrel/received.h"
#include "platform/filelock.h"
#include "platform/text.h"

namespace postrel {

namespace {

// Copies `from` to `to`, which must not exist yet (failure 58 when it does), byte for byte in the
// kernel, never the whole file in memory.
Status CopyNewFile(const DosPath& from, const DosPath& to) {
  Result<platform::FileHandle> source = platform::OpenExisting(from, platform::Access::kRead);
  if (!source) return source.failure();
  std::string target = to.Resolve();
  // Readable by its owner alone, as the archive it copies.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", target);
  platform::FileHandle file(fd, target);
  for (;;) {
    ssize_t copied = ::copy_file_range(source->fd(), nullptr, fd, nullptr, 1 << 20, 0);
    if (copied == 0) return Status::Ok();
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    Status failed = platform::FailureFromErrno(errno, "copy to", target);
    ::unlink(target.c_str());
    return failed;
  }
  // A kernel or file system that cannot copy by itself: in pieces from where it stopped.
  constexpr size_t kPiece = 256 * 1024;
  Result<int64_t> done = platform::FileLength(file);
  for (int64_t offset = done ? *done : 0;;) {
    Result<std::string> piece = platform::ReadAt(*source, offset, kPiece);
    Status written = piece ? platform::WriteAt(file, offset, *piece) : Status(piece.failure());
    if (!written) {
      ::unlink(target.c_str());
      return written;
    }
    if (piece->size() < kPiece) return Status::Ok();
    offset += static_cast<int64_t>(piece->size());
  }
}

// Packs `entries` and sends them to every group of the node list but `skipAddress` (empty: none
// skipped); writes nothing when no group is left.
Status SendArchive(const MallSite& site, const std::vector<ArchiveEntry>& entries,
                   std::string_view skipAddress, std::string_view pid, NetmailWriter& writer,
                   platform::Clock& clock, Screen& screen) {
  std::vector<const malldata::NodeAddress*> destinations;
  for (const malldata::NodeAddress& group : site.nodeList) {
    if (malldata::AddressText(group) != skipAddress) destinations.push_back(&group);
  }
  if (destinations.empty()) {
    screen.Say("No BBS of the node list to send to");
    return Status::Ok();
  }
  // Every message gets an archive of its own: a mailer deletes an attachment once it is sent
  // (FLAGS KFS), so one file attached to several messages would reach only the first BBS. The
  // archive is packed once; the others are byte copies of it.
  std::vector<std::string> names;
  for (size_t i = 0; i < destinations.size(); ++i) {
    std::string name;
    for (;;) {
      name = FreeUpdateArchiveName(site, clock.Now());
      Status written = names.empty() ? WriteArchive(site.File(name).Resolve(), entries)
                                     : CopyNewFile(site.File(names.front()), site.File(name));
      if (written) break;
      if (written.failure().code != platform::failure::kFileAlreadyExists) return written;
    }
    names.push_back(name);
  }
  // On disk before a message attaches them, so a crash never sends an empty archive.
  if (Status synced = platform::SyncFileSystems({DosPath(site.directory).Resolve()}); !synced) {
    return synced;
  }
  for (size_t i = 0; i < destinations.size(); ++i) {
    Result<int> number = writer.writeNetmail(*destinations[i], names[i], pid);
    if (!number) return number.failure();
    screen.Say("Writing NetMsg # " + std::to_string(*number));
    screen.Say("Sending " + names[i] + " " + malldata::AddressText(*destinations[i]));
  }
  // The messages are on disk before the update requests or the received archive they carry go.
  return writer.Sync();
}

// The names packed so far, upper-cased, so a name asked for twice is packed once at any count.
class PackedNames {
 public:
  // False when a name of another case is packed already.
  bool Add(std::string_view name) { return names_.insert(malldata::UpperCase(name)).second; }

 private:
  std::set<std::string> names_;
};

bool IsRegistryName(std::string_view name) {
  return name.size() > 4 && platform::SameDosName(name.substr(name.size() - 4), ".INF");
}

}  // namespace

std::string UpdateArchiveName(const platform::DateTime& when) {
  using platform::TwoDigits;
  return TwoDigits(when.month) + TwoDigits(when.day) + TwoDigits(when.second) +
         TwoDigits(when.minute) + ".ILL";
}

std::string FreeUpdateArchiveName(const MallSite& site, const platform::DateTime& when) {
  std::string name = UpdateArchiveName(when);
  long number = std::stol(name.substr(0, 8));
  // Anything of that name, a folder too, takes the name: the archive could not be created there.
  for (long tries = 0;
       (platform::FindExisting(site.File(name)) || site.TosserHolds(name)) && tries < 100000000;
       ++tries) {
    number = (number + 1) % 100000000;
    char moved[32];
    std::snprintf(moved, sizeof moved, "%08ld.ILL", number);
    name = moved;
  }
  return name;
}

Result<std::vector<std::string>> TakeOverUpdateLog(const MallSite& site) {
  DosPath log = site.File(malldata::kUpdateLogName);
  DosPath work = site.File(kUpdateWorkName);
  if (platform::FileExists(log)) {
    Result<platform::FileHandle> file = platform::OpenExisting(log, platform::Access::kReadWrite);
    if (!file) return file.failure();
    Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(*file);
    if (!lock) return lock.failure();
    Result<int64_t> length = platform::FileLength(*file);
    if (!length) return length.failure();
    if (*length > 0) {
      Result<std::string> requests = platform::ReadAt(*file, 0, static_cast<size_t>(*length));
      if (!requests) return requests.failure();
      std::string kept;
      if (platform::FileExists(work)) {
        Result<std::string> earlier = platform::ReadWholeFile(work);
        if (!earlier) return earlier.failure();
        kept = *earlier;
        if (!kept.empty() && kept.back() != '\n') kept += "\r\n";
      }
      if (Status saved = platform::ReplaceFileAtomically(work, kept + *requests); !saved) {
        return saved.failure();
      }
      // Emptied rather than deleted: a door waiting for the lock appends to this same file.
      if (Status emptied = platform::Truncate(*file, 0); !emptied) return emptied.failure();
    }
  }
  if (!platform::FileExists(work)) return std::vector<std::string>{};
  return malldata::ReadUpdateLog(work);
}

Status FinishUpdateLog(const MallSite& site) {
  return platform::DeleteFile(site.File(kUpdateWorkName));
}

Status DistributeUpdates(const MallSite& site, const std::vector<std::string>& codes,
                         NetmailWriter& writer, platform::Clock& clock, Screen& screen,
                         Problems& problems) {
  if (codes.empty()) return Status::Ok();
  screen.Say(std::string(malldata::kUpdateLogName));
  const ArchiveEntry seenBy{"SEENBY.DAT", "", malldata::SeenByText(site.config.address)};
  // Archives of at most kMaxArchiveEntries entries, as every BBS takes no larger one; a store's
  // files stay together in one.
  std::vector<std::vector<ArchiveEntry>> archives{{seenBy}};
  PackedNames packed;
  packed.Add("SEENBY.DAT");
  for (const std::string& code : codes) {
    if (!malldata::IsValidStoreCode(code)) {
      problems.push_back("update.log: \"" + code + "\" is not a store code; not sent");
      screen.Say("Skipping \"" + code + "\": not a store code");
      continue;
    }
    std::vector<ArchiveEntry> store;
    for (const std::string& name : {malldata::RegistryFileName(code), malldata::StoreFileName(code),
                                    malldata::ProductFileName(code)}) {
      std::string entryName = malldata::UpperCase(name);
      if (!packed.Add(entryName)) continue;
      std::optional<std::string> onDisk = platform::FindExisting(site.File(name));
      if (!onDisk) {
        screen.Say("Missing " + name + ", not sent");
        continue;
      }
      store.push_back({entryName, *onDisk, ""});
    }
    if (archives.back().size() + store.size() > kMaxArchiveEntries) archives.push_back({seenBy});
    for (ArchiveEntry& entry : store) archives.back().push_back(std::move(entry));
  }
  if (archives.back().size() == 1) {
    screen.Say("No store files to send");
    return Status::Ok();
  }
  for (const std::vector<ArchiveEntry>& entries : archives) {
    if (Status sent = SendArchive(site, entries, "", kSendovaPid, writer, clock, screen); !sent) {
      return sent;
    }
  }
  return Status::Ok();
}

bool IsMallEntryName(std::string_view name) {
  if (platform::SameDosName(name, "SEENBY.DAT")) return true;
  if (name.size() < 5 || name[name.size() - 4] != '.') return false;
  std::string_view extension = name.substr(name.size() - 4);
  if (!platform::SameDosName(extension, ".INF") && !platform::SameDosName(extension, ".STR") &&
      !platform::SameDosName(extension, ".DPT")) {
    return false;
  }
  const std::string_view code = name.substr(0, name.size() - 4);
  return malldata::IsMallStoreCode(code);
}

namespace {

// A member of a received archive with the file it was unpacked into.
struct Unpacked {
  const ArchiveMember* member;
  std::string file;
};

// Why the names of the archive are not taken, before anything is unpacked.
std::optional<std::string> NameRefusal(const std::vector<ArchiveMember>& members) {
  for (const ArchiveMember& member : members) {
    if (member.isSymbolicLink) return "the entry \"" + member.name + "\" is a symbolic link";
    const std::string code = malldata::StoreCodeOfFileName(member.name);
    if (member.name.size() > 4 && member.name[member.name.size() - 4] == '.' &&
        malldata::IsNodeNumberCode(code)) {
      return "the store code " + code + " of the entry \"" + member.name +
             "\" is digits alone, the name of a node's cart file";
    }
    if (member.isDirectory || !IsMallEntryName(member.name)) {
      return "the entry \"" + member.name + "\" is not a mall file";
    }
  }
  return std::nullopt;
}

// The first bytes of an unpacked file, enough for a seen-by or registry file.
std::string Opening(const std::string& file) {
  Result<platform::FileHandle> opened = platform::OpenExisting(file, platform::Access::kRead);
  if (!opened) return "";
  Result<std::string> bytes = platform::ReadAt(*opened, 0, 4096);
  return bytes ? *bytes : "";
}

// Whether two files hold the same bytes, read a chunk at a time.
bool SameContent(const std::string& a, const DosPath& b) {
  Result<platform::FileHandle> first = platform::OpenExisting(a, platform::Access::kRead);
  Result<platform::FileHandle> second = platform::OpenExisting(b, platform::Access::kRead);
  if (!first || !second) return false;
  Result<int64_t> firstLength = platform::FileLength(*first);
  Result<int64_t> secondLength = platform::FileLength(*second);
  if (!firstLength || !secondLength || *firstLength != *secondLength) return false;
  constexpr size_t kChunk = 64 * 1024;
  for (int64_t at = 0; at < *firstLength; at += kChunk) {
    Result<std::string> x = platform::ReadAt(*first, at, kChunk);
    Result<std::string> y = platform::ReadAt(*second, at, kChunk);
    if (!x || !y || *x != *y) return false;
  }
  return true;
}

// Why the archive may not change store `code`, or nothing. A store whose registry file here names
// this BBS is its owner's here and no peer's to replace; the home address of a store known here is
// kept, so a peer can never make this BBS send a store's orders elsewhere. `incoming` is the
// registry file the archive carries for it, when it carries one.
std::optional<std::string> StoreRefusal(const MallSite& site, const std::string& code,
                                        const std::string* incoming) {
  const DosPath local = site.File(malldata::RegistryFileName(code));
  if (!platform::FindExisting(local)) return std::nullopt;  // a store new to this mall
  Result<malldata::RegistryRecord> held = malldata::ReadRegistryFile(local, site.scrambleKey);
  if (!held) {
    return "the registry file of store " + code + " here cannot be read (" + held.failure().detail +
           ")";
  }
  const malldata::NodeAddress heldHome{held->zone, held->net, held->node, held->point};
  if (malldata::AddressText(heldHome) == site.OwnAddressText()) {
    return "store " + code + " is homed on this BBS";
  }
  if (incoming == nullptr) return std::nullopt;
  Result<malldata::RegistryRecord> sent =
      malldata::ParseRegistry(Opening(*incoming), site.scrambleKey);
  if (!sent) return "its " + malldata::RegistryFileName(code) + " is no registry file";
  const malldata::NodeAddress sentHome{sent->zone, sent->net, sent->node, sent->point};
  if (malldata::AddressText(sentHome) != malldata::AddressText(heldHome)) {
    return "it would move the home of store " + code + " from " + malldata::AddressText(heldHome) +
           " to " + malldata::AddressText(sentHome);
  }
  return std::nullopt;
}

// Why an unpacked archive is not taken in, or nothing when it is; `sender` is then the address its
// seen-by file names.
std::optional<std::string> Refusal(const MallSite& site, const std::vector<Unpacked>& entries,
                                   std::string& sender) {
  const Unpacked* seenBy = nullptr;
  // Every store the archive touches, with the registry file it carries for it (the first of a
  // name, as the first is the one taken in).
  std::map<std::string, const std::string*> stores;
  for (const Unpacked& entry : entries) {
    if (platform::SameDosName(entry.member->name, "SEENBY.DAT")) {
      if (seenBy == nullptr) seenBy = &entry;
      continue;
    }
    const std::string code = malldata::UpperCase(malldata::StoreCodeOfFileName(entry.member->name));
    const std::string*& registry = stores[code];
    if (registry == nullptr && IsRegistryName(entry.member->name)) registry = &entry.file;
  }
  if (seenBy == nullptr) return "it holds no SEENBY.DAT";
  Result<malldata::NodeAddress> address = malldata::ParseSeenBy(Opening(seenBy->file));
  if (!address) return "its SEENBY.DAT has fewer than four lines";
  sender = malldata::AddressText(*address);
  bool known = std::any_of(
      site.nodeList.begin(), site.nodeList.end(),
      [&](const malldata::NodeAddress& group) { return malldata::AddressText(group) == sender; });
  if (!known) return "its sender " + sender + " is not in the node list";
  for (const auto& [code, incoming] : stores) {
    if (std::optional<std::string> refused = StoreRefusal(site, code, incoming)) return refused;
  }
  return std::nullopt;
}

// Moves the file into place under the entry's name (the case of an existing variant kept), with
// the permissions a replaced file had, or those of a new one: a registry file, with its manager
// password, is readable by its owner alone.
Status Install(const MallSite& site, const Unpacked& entry) {
  const DosPath target = site.File(entry.member->name);
  mode_t mode = IsRegistryName(entry.member->name) ? malldata::kRegistryFileMode : 0644;
  struct stat held;
  if (::stat(target.Resolve().c_str(), &held) == 0) mode = held.st_mode & 07777;
  if (::chmod(entry.file.c_str(), mode) != 0) {
    return platform::FailureFromErrno(errno, "set the mode of", entry.file);
  }
  if (Status synced = SyncExisting(DosPath(entry.file)); !synced) return synced;
  return platform::RenameFile(DosPath(entry.file), target);
}

// Empties the work folder of earlier leftovers and makes it.
Status FreshUnpackFolder(const DosPath& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder.Resolve(), ignored);
  return EnsureFolder(folder);
}

// One received archive, `name` in the inbound folder.
Status ReceiveArchive(const MallSite& site, const std::string& name, NetmailWriter& writer,
                      platform::Clock& clock, Screen& screen, Problems& problems) {
  const DosPath archiveFile = site.InboundFile(name);
  const std::string shown = site.InboundShown(name);
  screen.Say("Unzipping " + shown);

  const DosPath work = site.File(kUnpackFolder);
  if (Status made = FreshUnpackFolder(work); !made) return made;
  // The work folder goes whatever becomes of the archive.
  struct Cleared {
    const DosPath& folder;
    ~Cleared() {
      std::error_code ignored;
      std::filesystem::remove_all(folder.Resolve(), ignored);
    }
  } cleared{work};

  std::optional<std::string> refused;
  std::vector<ArchiveMember> members;
  std::vector<Unpacked> entries;
  std::string sender;
  if (platform::IsSymbolicLink(archiveFile)) {
    refused = "it is a symbolic link";
  } else if (Result<std::vector<ArchiveMember>> listed = ListArchive(archiveFile.Resolve());
             !listed) {
    refused = listed.failure().detail;
  } else {
    members = std::move(*listed);
    refused = NameRefusal(members);
  }
  if (!refused) {
    Result<UnpackedArchive> unpacked =
        UnpackArchive(archiveFile.Resolve(), work.Resolve(), site.archiveLimit);
    if (!unpacked) return unpacked.failure();
    refused = unpacked->refusal;
    if (!refused && unpacked->files.size() != members.size()) {
      refused = "it changed while it was read";
    }
    for (size_t i = 0; !refused && i < members.size(); ++i) {
      entries.push_back({&members[i], unpacked->files[i]});
    }
  }
  if (!refused) refused = Refusal(site, entries, sender);
  if (refused) {
    Result<std::string> moved = MoveIntoFolder(archiveFile, site.File(kQuarantineFolder));
    if (!moved) return moved.failure();
    problems.push_back(shown + ": " + *refused + "; nothing unpacked, moved to " + *moved);
    screen.Say("Refused " + shown + ": " + *refused + " (kept in " + *moved + ")");
    return Status::Ok();
  }

  // An update this mall holds already, byte for byte, has come round a loop of the network: it
  // is not forwarded again, or a ring of BBSes would pass it on for ever.
  std::vector<ArchiveEntry> forward;
  forward.push_back({"SEENBY.DAT", "", malldata::SeenByText(site.config.address)});
  PackedNames packed;
  packed.Add("SEENBY.DAT");
  std::vector<const Unpacked*> changed;
  for (const Unpacked& entry : entries) {
    if (!packed.Add(entry.member->name)) continue;  // the seen-by file, or a name twice
    forward.push_back({malldata::UpperCase(entry.member->name), entry.file, ""});
    if (!SameContent(entry.file, site.File(entry.member->name))) changed.push_back(&entry);
  }
  if (changed.empty() && forward.size() > 1) {
    screen.Say("These store files are here already; not forwarded again");
  }
  // Forwarded before anything is unpacked and the archive is deleted only after both: a run that
  // fails on the way leaves the archive to the next run, which still finds it new.
  if (!changed.empty()) {
    if (Status sent = SendArchive(site, forward, sender, kPostrelPid, writer, clock, screen);
        !sent) {
      return sent;
    }
  }
  for (const Unpacked* entry : changed) {
    if (Status installed = Install(site, *entry); !installed) return installed;
  }
  screen.Say("Deleting " + shown);
  return platform::DeleteFile(archiveFile);
}

}  // namespace

Status ReceiveUpdates(const MallSite& site, NetmailWriter& writer, platform::Clock& clock,
                      Screen& screen, Problems& problems) {
  // What a run that was stopped while unpacking left behind.
  std::error_code ignored;
  std::filesystem::remove_all(site.File(kUnpackFolder).Resolve(), ignored);
  Result<std::vector<std::string>> found = platform::ListFiles(site.inbound, "*.*");
  if (!found) return found.failure();
  // In the order they were made: the mailer keeps the sender's time, and a duplicate name of one
  // time comes after the name itself.
  std::vector<ReceivedFile> archives = ReceivedFiles(*found, ".ILL");
  std::vector<std::pair<int64_t, std::string>> byTime;
  for (const ReceivedFile& archive : archives) {
    byTime.emplace_back(ModificationTime(site.InboundFile(archive.name)).value_or(0), archive.name);
  }
  std::stable_sort(byTime.begin(), byTime.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [time, name] : byTime) {
    if (Status taken = ReceiveArchive(site, name, writer, clock, screen, problems); !taken) {
      return Failure{taken.failure().code, site.InboundShown(name) + ": " + taken.failure().detail};
    }
  }
  return Status::Ok();
}

}  // namespace postrel
