#include "netmail/postrel/distribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "netmail/postrel/acceptance.h"
#include "netmail/postrel/archive.h"
#include "netmail/postrel/inbound.h"
#include "netmail/postrel/received.h"
#include "netmail/postrel/seenby.h"
#include "netmail/postrel/sentnames.h"
#include "netmail/postrel/versions.h"
#include "platform/filelock.h"
#include "platform/text.h"
#include "platform/zipwriter.h"

namespace postrel {

using platform::ArchiveEntry;
using platform::WriteArchive;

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

// A name for the next archive of this BBS (sentnames.h); one that is taken on disk or in the
// tosser's folder (only a lost serial file could make it so) is passed over.
Result<std::string> NextArchiveName(const Run& run) {
  Result<NumericAddress> sender = NumericAddressOf(run.site.config.address);
  if (!sender) return sender.failure();
  for (int tries = 0; tries < 1000; ++tries) {
    Result<uint32_t> serial = run.writer.NextSerial();
    if (!serial) return serial.failure();
    const std::string name = SentArchiveName({*sender, *serial});
    // Anything of that name, a folder too, takes the name: the archive could not be created there.
    if (!platform::FindExisting(run.site.File(name)) && !run.site.TosserHolds(name)) return name;
  }
  return Failure{platform::failure::kFileAlreadyExists, "no free update archive name"};
}

// What a caller of SendArchive learns of the first archive once it is written, before any message:
// the archive and the digests of its stores as it holds them.
using Packed = std::function<Status(const std::string& archive, const PackedStoreDigests& digests)>;

// Packs `entries` after a seen-by file and sends them to every group of the node list that has
// not seen the update (`seenBy`, which gets those groups added); writes nothing when no group is
// left. `packed` is called with the first archive once it is written, before any message.
Status SendArchive(const Run& run, const std::vector<ArchiveEntry>& entries, UpdateSeenBy seenBy,
                   std::string_view pid, const Packed& packed) {
  std::vector<const malldata::NodeAddress*> destinations;
  for (const malldata::NodeAddress& group : run.site.nodeList) {
    if (!seenBy.HasSeen(malldata::AddressText(group))) destinations.push_back(&group);
  }
  if (destinations.empty()) {
    run.screen.Say("No BBS of the node list to send to");
    return Status::Ok();
  }
  for (const malldata::NodeAddress* destination : destinations) {
    seenBy.Add(malldata::AddressText(*destination));
  }
  std::vector<ArchiveEntry> packing{{"SEENBY.DAT", "", UpdateSeenByText(seenBy)}};
  packing.insert(packing.end(), entries.begin(), entries.end());
  // Every message gets an archive of its own: a mailer deletes an attachment once it is sent
  // (FLAGS KFS), so one file attached to several messages would reach only the first BBS. The
  // archive is packed once; the others are byte copies of it.
  std::vector<std::string> names;
  std::optional<PackedStoreDigests> digests;
  for (size_t i = 0; i < destinations.size(); ++i) {
    for (;;) {
      Result<std::string> name = NextArchiveName(run);
      if (!name) return name.failure();
      if (names.empty() && packed) digests.emplace(packing);
      Status written = names.empty() ? WriteArchive(run.site.File(*name).Resolve(), packing,
                                                    digests ? &*digests : nullptr)
                                     : CopyNewFile(run.site.File(names.front()), run.site.File(*name));
      if (written) {
        names.push_back(*name);
        break;
      }
      if (written.failure().code != platform::failure::kFileAlreadyExists) return written;
    }
  }
  if (packed) {
    if (Status done = packed(run.site.File(names.front()).Resolve(), *digests); !done) {
      return done;
    }
  }
  // On disk before a message attaches them, so a crash never sends an empty archive.
  if (Status synced = platform::SyncFileSystems({run.site.Directory().Resolve()}); !synced) {
    return synced;
  }
  for (size_t i = 0; i < destinations.size(); ++i) {
    Result<int> number = run.writer.writeNetmail(*destinations[i], names[i], pid);
    if (!number) return number.failure();
    run.screen.Say("Writing NetMsg # " + std::to_string(*number));
    run.screen.Say("Sending " + names[i] + " " + malldata::AddressText(*destinations[i]));
  }
  // The messages are on disk before the update requests or the received archive they carry go.
  return run.writer.Sync();
}

// The names packed so far, upper-cased, so a name asked for twice is packed once at any count.
class PackedNames {
 public:
  // False when a name of another case is packed already.
  bool Add(std::string_view name) { return names_.insert(platform::UpperCase(name)).second; }

 private:
  std::set<std::string> names_;
};

bool IsRegistryName(std::string_view name) {
  return name.size() > 4 && platform::SameDosName(name.substr(name.size() - 4), ".INF");
}

}  // namespace

namespace {

Result<std::vector<std::string>> TakeOverLog(const MallSite& site, Problems* problems) {
  DosPath log = site.File(malldata::kUpdateLogName);
  DosPath work = site.File(kUpdateWorkName);
  if (platform::FileExists(log)) {
    Result<platform::FileHandle> file = platform::OpenExisting(log, platform::Access::kReadWrite);
    if (!file) return file.failure();
    Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(*file, site.lockWait);
    if (!lock && problems != nullptr && lock.failure().code == platform::failure::kDeviceTimeout) {
      problems->push_back(lock.failure().detail + "; its requests wait for the next run");
      if (!platform::FileExists(work)) return std::vector<std::string>{};
      return malldata::ReadUpdateLog(work);
    }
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

}  // namespace

Result<std::vector<std::string>> TakeOverUpdateLog(const MallSite& site) {
  return TakeOverLog(site, nullptr);
}

Result<std::vector<std::string>> TakeOverUpdateLog(const Run& run) {
  return TakeOverLog(run.site, &run.problems);
}

Status FinishUpdateLog(const MallSite& site) {
  return platform::DeleteFile(site.File(kUpdateWorkName));
}

Status DistributeUpdates(const Run& run, const std::vector<std::string>& codes) {
  if (codes.empty()) return Status::Ok();
  run.screen.Say(std::string(malldata::kUpdateLogName));
  const std::string own = run.site.OwnAddressText();
  // Archives of at most kMaxArchiveEntries entries, the seen-by file among them, as every BBS
  // takes no larger one; a store's files stay together in one, with its version in that one's
  // seen-by file.
  struct Outgoing {
    std::vector<ArchiveEntry> entries;
    UpdateSeenBy seenBy;
  };
  std::vector<Outgoing> archives{{{}, {run.site.config.address, {own}, {}}}};
  PackedNames packed;
  packed.Add("SEENBY.DAT");
  // What is known of the versions of each store sent, by upper-case code, with the code as asked.
  std::map<std::string, std::pair<std::string, std::optional<StoreVersions>>> sent;
  const int64_t now = EpochSeconds(run.clock.Now());
  for (const std::string& code : codes) {
    if (!malldata::IsValidStoreCode(code)) {
      run.problems.push_back("update.log: \"" + code + "\" is not a store code; not sent");
      run.screen.Say("Skipping \"" + code + "\": not a store code");
      continue;
    }
    const std::string upper = platform::UpperCase(code);
    if (sent.count(upper) > 0) continue;  // asked for twice: sent once
    // Only a store's home sends its updates; every other BBS would refuse them.
    const std::string registryName = malldata::RegistryFileName(code);
    std::optional<std::string> registryFile = platform::FindExisting(run.site.File(registryName));
    if (!registryFile) {
      run.problems.push_back("update.log: store " + code + " has no " + registryName +
                             " here; not sent");
      run.screen.Say("Missing " + registryName + ", not sent");
      continue;
    }
    Result<malldata::RegistryRecord> registry =
        malldata::ReadRegistryFile(DosPath(*registryFile), run.site.scrambleKey);
    if (!registry) {
      run.problems.push_back("update.log: " + registryName + ": " + registry.failure().detail +
                             "; not sent");
      run.screen.Say("Cannot read " + registryName + ", not sent");
      continue;
    }
    const std::string home = malldata::AddressText(
        {registry->zone, registry->net, registry->node, registry->point});
    if (home != own) {
      run.problems.push_back("update.log: store " + code + " is homed at " + home +
                             "; its updates are sent from there, not from here; not sent");
      run.screen.Say("Skipping " + code + ": homed at " + home);
      continue;
    }
    std::vector<ArchiveEntry> store;
    for (const std::string& name : {registryName, malldata::StoreFileName(code),
                                    malldata::ProductFileName(code)}) {
      std::string entryName = platform::UpperCase(name);
      if (!packed.Add(entryName)) continue;
      std::optional<std::string> onDisk = platform::FindExisting(run.site.File(name));
      if (!onDisk) {
        run.screen.Say("Missing " + name + ", not sent");
        continue;
      }
      store.push_back({entryName, *onDisk, ""});
    }
    if (archives.back().entries.size() + 1 + store.size() > kMaxArchiveEntries) {
      archives.push_back({{}, {run.site.config.address, {own}, {}}});
    }
    for (ArchiveEntry& entry : store) archives.back().entries.push_back(std::move(entry));
    std::optional<StoreVersions> held = ReadStoreVersions(run.site, code);
    if (held && held->home != own) held.reset();  // a store that lived elsewhere before
    archives.back().seenBy.versions[upper] = NextVersion(held, now);
    sent[upper] = {code, std::move(held)};
  }
  if (archives.back().entries.empty()) {
    run.screen.Say("No store files to send");
    return Status::Ok();
  }
  for (const Outgoing& archive : archives) {
    // What went out, as the archive holds it, is what this BBS knows as its own when it comes
    // back.
    auto record = [&](const std::string& written, const PackedStoreDigests& asPacked) -> Status {
      Result<std::map<std::string, uint64_t>> digests = asPacked.Digests(written);
      if (!digests) return digests.failure();
      std::vector<std::pair<std::string, StoreVersions>> recorded;
      for (const auto& [upper, version] : archive.seenBy.versions) {
        const auto& [code, held] = sent.at(upper);
        StoreVersions versions = held.value_or(StoreVersions{own, {}});
        versions.sent.push_back({version, (*digests)[upper]});
        recorded.emplace_back(code, std::move(versions));
      }
      return WriteVersionsOfStores(run.site, recorded);
    };
    if (Status done = SendArchive(run, archive.entries, archive.seenBy, kSendovaPid, record);
        !done) {
      return done;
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

// The first bytes of an unpacked file, up to `limit`.
std::string Leading(const std::string& file, size_t limit) {
  Result<platform::FileHandle> opened = platform::OpenExisting(file, platform::Access::kRead);
  if (!opened) return "";
  Result<std::string> bytes = platform::ReadAt(*opened, 0, limit);
  return bytes ? *bytes : "";
}

// A store a received archive carries: its entries (the first of each name, the one taken in) and
// what becomes of it.
struct ReceivedStore {
  std::string code;  // upper case
  std::vector<const Unpacked*> entries;
  const Unpacked* registry = nullptr;
  std::optional<uint64_t> version;
  std::string home;
  Verdict verdict;
};

// The home a registry file names, or nothing when it is no registry file.
std::optional<std::string> HomeOf(const Result<malldata::RegistryRecord>& registry) {
  if (!registry) return std::nullopt;
  return malldata::AddressText({registry->zone, registry->net, registry->node, registry->point});
}

std::vector<std::pair<std::string, std::string>> EntryFiles(const ReceivedStore& store) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const Unpacked* entry : store.entries) files.push_back({entry->member->name, entry->file});
  return files;
}

// What this BBS knows that decides what becomes of `store` (acceptance.h).
StoreFacts FactsOf(const MallSite& site, const ReceivedStore& store, const UpdateSeenBy& seenBy) {
  StoreFacts facts;
  facts.code = store.code;
  facts.own = site.OwnAddressText();
  const DosPath local = site.File(malldata::RegistryFileName(store.code));
  if (std::optional<std::string> found = platform::FindExisting(local)) {
    Result<malldata::RegistryRecord> held =
        malldata::ReadRegistryFile(DosPath(*found), site.scrambleKey);
    if (held) {
      facts.heldHome = HomeOf(held);
    } else {
      facts.heldUnreadable = held.failure().detail;
    }
  }
  if (store.registry != nullptr) {
    facts.carriesRegistry = true;
    facts.sentHome = HomeOf(malldata::ParseRegistry(Leading(store.registry->file, 4096),
                                                    site.scrambleKey));
  }
  facts.sender = malldata::AddressText(seenBy.sender);
  facts.firstSender = seenBy.FirstSender();
  if (auto version = seenBy.versions.find(store.code); version != seenBy.versions.end()) {
    facts.version = version->second;
  }
  const std::optional<std::string> home = facts.heldHome ? facts.heldHome : facts.sentHome;
  facts.held = ReadStoreVersions(site, store.code);
  if (facts.held && (!home || facts.held->home != *home)) facts.held.reset();
  auto sameAsHere = [&]() {
    return std::all_of(store.entries.begin(), store.entries.end(), [&](const Unpacked* entry) {
      return SameContent(entry->file, site.File(entry->member->name));
    });
  };
  if (facts.heldHome && *facts.heldHome == facts.own) {
    Result<uint64_t> digest = DigestOfFiles(EntryFiles(store));
    facts.ownUpdate = (digest && facts.held && facts.held->SentDigest(*digest)) || sameAsHere();
  } else if (!facts.version) {
    facts.changed = !sameAsHere();
  }
  return facts;
}

// The stores of an unpacked archive, each judged, and its seen-by file; or why the archive is
// refused as a whole.
std::optional<std::string> Judge(const MallSite& site, const std::vector<Unpacked>& entries,
                                 UpdateSeenBy& seenBy, std::vector<ReceivedStore>& stores) {
  const Unpacked* seenByEntry = nullptr;
  std::map<std::string, ReceivedStore> byCode;
  PackedNames names;
  for (const Unpacked& entry : entries) {
    if (platform::SameDosName(entry.member->name, "SEENBY.DAT")) {
      if (seenByEntry == nullptr) seenByEntry = &entry;
      continue;
    }
    if (!names.Add(entry.member->name)) continue;  // a name twice: the first is taken in
    const std::string code = platform::UpperCase(malldata::StoreCodeOfFileName(entry.member->name));
    ReceivedStore& store = byCode[code];
    store.code = code;
    store.entries.push_back(&entry);
    if (store.registry == nullptr && IsRegistryName(entry.member->name)) store.registry = &entry;
  }
  if (seenByEntry == nullptr) return "it holds no SEENBY.DAT";
  Result<UpdateSeenBy> parsed = ParseUpdateSeenBy(Leading(seenByEntry->file, kSeenByLimit));
  if (!parsed) return "its SEENBY.DAT has fewer than four lines";
  seenBy = std::move(*parsed);
  const std::string sender = malldata::AddressText(seenBy.sender);
  bool known = std::any_of(
      site.nodeList.begin(), site.nodeList.end(),
      [&](const malldata::NodeAddress& group) { return malldata::AddressText(group) == sender; });
  if (!known) return "its sender " + sender + " is not in the node list";
  for (auto& [code, store] : byCode) {
    const StoreFacts facts = FactsOf(site, store, seenBy);
    store.verdict = JudgeStore(facts);
    if (store.verdict.take == Take::kRefuse) return store.verdict.reason;
    store.version = facts.version;
    store.home = facts.heldHome ? *facts.heldHome : facts.sentHome.value_or("");
    stores.push_back(std::move(store));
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
Status ReceiveArchive(const Run& run, const std::string& name) {
  const DosPath archiveFile = run.site.InboundFile(name);
  const std::string shown = run.site.InboundShown(name);
  run.screen.Say("Unzipping " + shown);

  const DosPath work = run.site.File(kUnpackFolder);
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
        UnpackArchive(archiveFile.Resolve(), work.Resolve(), run.site.archiveLimit);
    if (!unpacked) return unpacked.failure();
    refused = unpacked->refusal;
    if (!refused && unpacked->files.size() != members.size()) {
      refused = "it changed while it was read";
    }
    for (size_t i = 0; !refused && i < members.size(); ++i) {
      entries.push_back({&members[i], unpacked->files[i]});
    }
  }
  UpdateSeenBy seenBy;
  std::vector<ReceivedStore> stores;
  if (!refused) refused = Judge(run.site, entries, seenBy, stores);
  if (refused) {
    return Quarantine(run, kReceivedArchives, name, *refused, *refused);
  }

  // What is new here goes on to the BBSes of the node list that have not seen the update; what
  // this BBS holds already, or holds in a newer version, goes no further, so every BBS of a
  // network gets an update once and a loop of BBSes never passes it round.
  std::vector<ArchiveEntry> forward;
  UpdateSeenBy passedOn{run.site.config.address, seenBy.seenBy, {}};
  if (passedOn.seenBy.empty()) passedOn.Add(malldata::AddressText(seenBy.sender));
  passedOn.Add(run.site.OwnAddressText());
  std::vector<const ReceivedStore*> installing;
  for (const ReceivedStore& store : stores) {
    if (store.verdict.take == Take::kPassOver) {
      run.screen.Say(store.verdict.reason);
      continue;
    }
    installing.push_back(&store);
    for (const Unpacked* entry : store.entries) {
      forward.push_back({platform::UpperCase(entry->member->name), entry->file, ""});
    }
    if (store.version) passedOn.versions[store.code] = *store.version;
  }
  // Forwarded before anything is unpacked and the archive is deleted only after both: a run that
  // fails on the way leaves the archive to the next run, which still finds it new.
  if (!installing.empty()) {
    if (Status sent = SendArchive(run, forward, passedOn, kPostrelPid, nullptr); !sent) {
      return sent;
    }
  }
  for (const ReceivedStore* store : installing) {
    Result<uint64_t> digest = DigestOfFiles(EntryFiles(*store));
    for (const Unpacked* entry : store->entries) {
      if (Status installed = Install(run.site, *entry); !installed) return installed;
    }
    // The version is known here only once its files are in place: a run stopped between the two
    // takes the same version in again, never passes a newer one over.
    const std::string code = malldata::StoreCodeOfFileName(store->entries.front()->member->name);
    if (store->version) {
      StoreVersions versions{store->home, {{*store->version, digest ? *digest : 0}}};
      if (Status recorded = WriteStoreVersions(run.site, code, versions); !recorded)
        return recorded;
    } else if (Status dropped = platform::DeleteFile(run.site.File(VersionFileName(code)));
               !dropped) {
      // Its home sends it without versions now: what a later version is compared with is gone.
      return dropped;
    }
  }
  run.screen.Say("Deleting " + shown);
  return platform::DeleteFile(archiveFile);
}

}  // namespace

Status ReceiveUpdates(const Run& run) {
  // What a run that was stopped while unpacking left behind.
  std::error_code ignored;
  std::filesystem::remove_all(run.site.File(kUnpackFolder).Resolve(), ignored);
  Result<std::vector<ReceivedFile>> archives = SearchInbound(run, kReceivedArchives);
  if (!archives) return archives.failure();
  for (const ReceivedFile& archive : *archives) {
    if (Status taken = ReceiveArchive(run, archive.name); !taken) {
      return Failure{taken.failure().code,
                     run.site.InboundShown(archive.name) + ": " + taken.failure().detail};
    }
  }
  return Status::Ok();
}

}  // namespace postrel
