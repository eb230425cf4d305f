#include "netmail/postrel/routing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>

#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "netmail/postrel/received.h"
#include "platform/filelock.h"

namespace postrel {

namespace {

// "SPOOL\<folder>\<name>": the name of a spooled file below the mall directory.
std::string SpoolName(std::string_view folder, std::string_view name) {
  return std::string(kSpoolFolder) + "\\" + std::string(folder) + "\\" + std::string(name);
}

// The folders of the spool folder, as they are on disk.
std::vector<std::string> SpoolFolders(const std::string& spoolOnDisk) {
  std::vector<std::string> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(spoolOnDisk, error)) {
    if (entry.is_directory(error)) folders.push_back(entry.path().filename().string());
  }
  return folders;
}

// A new folder of the spool folder, named by the first free number from `start`.
Result<std::string> NewSpoolFolder(const MallSite& site, int start) {
  DosPath spool = site.File(kSpoolFolder);
  if (Status made = EnsureFolder(spool); !made) return made.failure();
  // Folder names are digits, which have no case.
  const std::string onDisk = spool.Resolve();
  for (int number = start; number < start + 100000; ++number) {
    std::string name = std::to_string(number);
    std::string folder = onDisk + "/" + name;
    if (::mkdir(folder.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) return platform::FailureFromErrno(errno, "create folder", folder);
  }
  return Failure{platform::failure::kFileAlreadyExists, "no free spool folder"};
}

// A path with slashes for separators and upper-case letters, as DOS names compare.
std::string ComparableName(std::string_view path) {
  std::string name = malldata::UpperCase(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The files of the mall directory by their upper-case names, as they are on disk: listed once a
// step, so finding a file in another case costs no listing of a folder of thousands of files.
class MallNames {
 public:
  static Result<MallNames> Of(const MallSite& site) {
    Result<std::vector<std::string>> names = platform::ListFiles(DosPath(site.directory), "*.*");
    if (!names) return names.failure();
    MallNames index;
    for (const std::string& name : *names) index.onDisk_.emplace(malldata::UpperCase(name), name);
    return index;
  }
  // The file's path with its name as it is on disk, or nothing when it is not there.
  std::optional<DosPath> Find(const MallSite& site, const std::string& name) const {
    auto found = onDisk_.find(malldata::UpperCase(name));
    if (found == onDisk_.end()) return std::nullopt;
    return DosPath(site.directory + "/" + found->second);
  }
  // `name` as it is on disk; a file not there yet is created empty with `mode` under `name`.
  Result<DosPath> FindOrCreate(const MallSite& site, const std::string& name, mode_t mode) {
    if (std::optional<DosPath> found = Find(site, name)) return *found;
    const std::string path = site.directory + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return platform::FailureFromErrno(errno, "create", path);
    ::close(fd);
    onDisk_.emplace(malldata::UpperCase(name), name);
    return DosPath(path);
  }

 private:
  std::map<std::string, std::string> onDisk_;
};

void RemoveSpoolFolder(const MallSite& site, const std::string& folder) {
  std::string onDisk = DosPath(site.File(kSpoolFolder).written(), folder).Resolve();
  std::error_code error;
  std::filesystem::remove_all(onDisk, error);
}

}  // namespace

Status ClearSentAttachments(const MallSite& site, Screen& screen) {
  Result<MessageSubjects> subjects = SubjectsOfMessages(site.netmail);
  if (!subjects) return subjects.failure();
  // Matched by the part below the mall directory, so a mall path changed in MAIL.CFG since the
  // message was written never makes a waiting attachment look sent.
  auto attachedNames = [](const std::set<std::string>& from) {
    std::set<std::string> names;
    for (const std::string& subject : from) {
      const std::string comparable = ComparableName(subject);
      names.insert(comparable.substr(comparable.rfind('/') + 1));  // an archive: its name
      const size_t spool = comparable.rfind("/" + ComparableName(kSpoolFolder) + "/");
      if (spool != std::string::npos) names.insert(comparable.substr(spool + 1));
    }
    return names;
  };
  const std::set<std::string> unsent = attachedNames(subjects->unsent);
  const std::set<std::string> sent = attachedNames(subjects->sent);
  // Only a message still there and marked Sent says the tosser has a copy of its own (CrashMail
  // II copies the file and marks the message). Once the message is gone the file is the mailer's:
  // tossers such as hpt send it from where it lies and delete it when it is sent.
  auto copiedByTosser = [&](const std::string& relativeName) {
    const std::string name = ComparableName(relativeName);
    return sent.count(name) > 0 && unsent.count(name) == 0;
  };

  DosPath spool = site.File(kSpoolFolder);
  for (const std::string& folder : SpoolFolders(spool.Resolve())) {
    DosPath folderPath(spool.written(), folder);
    Result<std::vector<std::string>> files = platform::ListFiles(folderPath, "*.*");
    if (!files) return files.failure();
    for (const std::string& file : *files) {
      if (!copiedByTosser(SpoolName(folder, file))) continue;
      screen.Say("Removing sent " + SpoolName(folder, file));
      if (Status deleted = platform::DeleteFile(DosPath(folderPath.written(), file)); !deleted) {
        return deleted;
      }
    }
    ::rmdir(folderPath.Resolve().c_str());  // once it is empty
  }

  Result<std::vector<std::string>> archives = platform::ListFiles(DosPath(site.directory), "*.ILL");
  if (!archives) return archives.failure();
  for (const std::string& archive : *archives) {
    if (!copiedByTosser(archive)) continue;
    screen.Say("Removing sent " + archive);
    if (Status deleted = platform::DeleteFile(site.File(archive)); !deleted) return deleted;
  }
  return Status::Ok();
}

namespace {

// The names (as ComparableName gives them) of the order files whose spooled copy an unsent
// message still attaches, or whose message the tosser marked Sent within the last few seconds.
// A tosser that copies attachments (CrashMail II) gives its copy the time of its scan, and binkd
// takes a file of the same name, size and time to two seconds for one it holds already: a copy
// of the new orders made by the next scan must not fall into the same two seconds.
Result<std::set<std::string>> WaitingOrderFiles(const MallSite& site) {
  constexpr int64_t kCopyTimeGap = 4;
  Result<MessageSubjects> subjects = SubjectsOfMessages(site.netmail);
  if (!subjects) return subjects.failure();
  const int64_t now = static_cast<int64_t>(::time(nullptr));
  std::set<std::string> waiting;
  const std::string spoolMark = "/" + ComparableName(kSpoolFolder) + "/";
  auto wait = [&](const std::string& subject) {
    std::string comparable = ComparableName(subject);
    size_t mark = comparable.rfind(spoolMark);
    size_t slash = comparable.rfind('/');
    if (mark != std::string::npos && slash > mark + spoolMark.size()) {
      waiting.insert(comparable.substr(slash + 1));
    }
  };
  for (const std::string& subject : subjects->unsent) wait(subject);
  for (const auto& [subject, markedAt] : subjects->markedSentAt) {
    if (now - markedAt < kCopyTimeGap) wait(subject);
  }
  return waiting;
}

// The modification times of the order files on their way out, by name (as ComparableName gives
// it): the spooled copies and the tosser's copies.
using InFlight = std::map<std::string, std::vector<int64_t>>;

InFlight SpooledTimes(const MallSite& site) {
  InFlight times;
  const DosPath spool = site.File(kSpoolFolder);
  for (const std::string& folder : SpoolFolders(spool.Resolve())) {
    DosPath folderPath(spool.written(), folder);
    Result<std::vector<std::string>> files = platform::ListFiles(folderPath, "*.*");
    if (!files) continue;
    for (const std::string& file : *files) {
      if (std::optional<int64_t> time = ModificationTime(DosPath(folderPath.written(), file))) {
        times[ComparableName(file)].push_back(*time);
      }
    }
  }
  return times;
}

std::vector<int64_t> InFlightTimes(const MallSite& site, InFlight& inFlight,
                                   const std::string& name) {
  std::vector<int64_t> times = inFlight[ComparableName(name)];
  if (!site.tosserCopies.written().empty()) {
    if (std::optional<int64_t> time =
            ModificationTime(DosPath(site.tosserCopies.written(), name))) {
      times.push_back(*time);
    }
  }
  return times;
}

// Sends the orders of `name` to `home`: they are copied into a new spool folder and the local file
// emptied while its lock is held, so an order the door appends meanwhile waits and then starts the
// new local file. The copy is synced before the message is written and the local file emptied
// only after it, so a failure at any point sends orders twice at worst, never loses them.
Status SpoolAndSend(const MallSite& site, const std::string& name,
                    const malldata::NodeAddress& home, InFlight& inFlight, NetmailWriter& writer,
                    Screen& screen) {
  Result<platform::FileHandle> orders =
      platform::OpenExisting(site.File(name), platform::Access::kReadWrite);
  if (!orders) return orders.failure();
  Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(*orders);
  if (!lock) return lock.failure();
  Result<int64_t> length = platform::FileLength(*orders);
  if (!length) return length.failure();
  if (*length == 0) return Status::Ok();
  Result<std::string> bytes = platform::ReadAt(*orders, 0, static_cast<size_t>(*length));
  if (!bytes) return bytes.failure();

  Result<std::string> folder = NewSpoolFolder(site, writer.nextNumber());
  if (!folder) return folder.failure();
  auto abandon = [&](const Failure& failure) -> Status {
    RemoveSpoolFolder(site, *folder);
    return failure;
  };
  {
    DosPath spooled(site.File(kSpoolFolder).Resolve() + "/" + *folder + "/" + name);
    Result<platform::FileHandle> copy =
        platform::CreateOrTruncate(spooled, malldata::kOrderFileMode);
    if (!copy) return abandon(copy.failure());
    if (Status written = platform::WriteAll(*copy, *bytes); !written) {
      return abandon(written.failure());
    }
    if (Status synced = platform::SyncFile(*copy); !synced) return abandon(synced.failure());
    if (Status timed = SetInFlightTime(site, spooled, InFlightTimes(site, inFlight, name));
        !timed) {
      return abandon(timed.failure());
    }
    if (std::optional<int64_t> time = ModificationTime(spooled)) {
      inFlight[ComparableName(name)].push_back(*time);
    }
  }
  Result<int> number = writer.writeNetmail(home, SpoolName(*folder, name), kPostrelPid);
  if (!number) return abandon(number.failure());
  screen.Say("Writing NetMsg # " + std::to_string(*number));
  screen.Say("Sending " + malldata::StoreCodeOfFileName(name) + ".ORD " +
             malldata::AddressText(home));
  return platform::Truncate(*orders, 0);
}

}  // namespace

Status SendOrders(const MallSite& site, NetmailWriter& writer, Screen& screen,
                  Problems& problems) {
  screen.Say("Searching " + site.config.mallDirectory + " for *.ORD Orders..");
  Result<std::vector<std::string>> found = platform::ListFiles(DosPath(site.directory), "*.ORD");
  if (!found) return found.failure();
  Result<std::set<std::string>> waiting = WaitingOrderFiles(site);
  if (!waiting) return waiting.failure();
  const std::string own = site.OwnAddressText();
  InFlight inFlight = SpooledTimes(site);
  Result<MallNames> names = MallNames::Of(site);
  if (!names) return names.failure();
  for (const std::string& name : *found) {
    const std::string code = malldata::StoreCodeOfFileName(name);
    if (!malldata::IsValidStoreCode(code)) continue;
    std::optional<DosPath> registryFile = names->Find(site, malldata::RegistryFileName(code));
    if (!registryFile) continue;  // a cart file or a stray order file
    Result<malldata::RegistryRecord> registry = malldata::ReadRegistryFile(*registryFile, site.scrambleKey);
    malldata::NodeAddress home;
    if (registry) home = {registry->zone, registry->net, registry->node, registry->point};
    if (!registry || !NumericAddressOf(home)) {
      problems.push_back(site.File(malldata::RegistryFileName(code)).written() + ": " +
                         (registry ? "the home address " + malldata::AddressText(home) +
                                         " is not a network address"
                                   : registry.failure().detail) +
                         "; the orders of " + name + " stay here");
      screen.Say("Cannot route " + name + " by " + malldata::RegistryFileName(code) +
                 "; it stays here");
      continue;
    }
    if (malldata::AddressText(home) == own) continue;  // the store lives here
    // A tosser that copies attachments into its outbound by name (CrashMail II does) would let a
    // second copy of this file replace the first there: the new orders wait for the next run.
    if (waiting->count(ComparableName(name)) > 0 || site.TosserHolds(name)) {
      screen.Say(name + " waits: its earlier orders are still on their way");
      continue;
    }
    if (Status sent = SpoolAndSend(site, name, home, inFlight, writer, screen); !sent) {
      return sent;
    }
  }
  return Status::Ok();
}

Status ReceiveOrders(const MallSite& site, Screen& screen, Problems& problems) {
  screen.Say("Searching " + site.config.inboundDirectory + " for Incoming Orders...");
  Result<std::vector<std::string>> found = platform::ListFiles(site.inbound, "*.*");
  if (!found) return found.failure();
  Result<MallNames> names = MallNames::Of(site);
  if (!names) return names.failure();
  for (const ReceivedFile& file : ReceivedFiles(*found, ".ORD")) {
    std::string code = malldata::StoreCodeOfFileName(file.sentAs);
    const DosPath received = site.InboundFile(file.name);
    std::optional<DosPath> registry;
    if (malldata::IsValidStoreCode(code)) {
      registry = names->Find(site, malldata::RegistryFileName(code));
    }
    if (!registry) {
      problems.push_back(site.InboundShown(file.name) + ": no store " + code +
                         " in this mall; left in the inbound folder");
      screen.Say("No store " + code + " here; " + site.InboundShown(file.name) + " left in place");
      continue;
    }
    // A new store order file takes the case of the store's registry file.
    code = malldata::StoreCodeOfFileName(registry->Name());
    screen.Say("Appending " + code + ".ORD");
    Result<std::string> bytes = platform::ReadWholeFile(received, 1ll << 32);
    if (!bytes) return bytes.failure();
    if (!bytes->empty()) {
      Result<DosPath> orderFile =
          names->FindOrCreate(site, malldata::StoreOrderFileName(code), malldata::kOrderFileMode);
      if (!orderFile) return orderFile.failure();
      std::string text = malldata::JoinLines(malldata::SplitLines(*bytes));
      if (Status appended = malldata::AppendTextLocked(*orderFile, text); !appended) {
        return appended;
      }
      // On disk before the received file goes, or a crash could lose both.
      if (Status synced = SyncExisting(*orderFile); !synced) return synced;
    }
    if (Status deleted = platform::DeleteFile(received); !deleted) return deleted;
  }
  return Status::Ok();
}

}  // namespace postrel
