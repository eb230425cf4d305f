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

// An order file of the batch on its way out, locked from its copy until it is emptied, so an
// order the door appends meanwhile waits and then starts the new local file.
struct Outgoing {
  std::string name;
  malldata::NodeAddress home;
  size_t listed = 0;   // its place in the listing, for the count on the screen
  std::string folder;  // its spool folder
  platform::FileHandle file;
  std::optional<platform::WholeFileLock> lock;  // after the handle: it goes first
};

// Copies the orders of `order` into a new spool folder (numbered from `nextFolder` on, moved past
// the folder made) with a time of its own; false when the file holds no orders.
Result<bool> CopyToSpool(const MallSite& site, Outgoing& order, int& nextFolder,
                         InFlight& inFlight) {
  Result<platform::FileHandle> file =
      platform::OpenExisting(site.File(order.name), platform::Access::kReadWrite);
  if (!file) return file.failure();
  order.file = std::move(*file);
  Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(order.file);
  if (!lock) return lock.failure();
  order.lock.emplace(std::move(*lock));
  Result<int64_t> length = platform::FileLength(order.file);
  if (!length) return length.failure();
  if (*length == 0) return false;
  Result<std::string> bytes = platform::ReadAt(order.file, 0, static_cast<size_t>(*length));
  if (!bytes) return bytes.failure();

  Result<std::string> folder = NewSpoolFolder(site, nextFolder);
  if (!folder) return folder.failure();
  order.folder = *folder;
  nextFolder = std::stoi(*folder) + 1;
  // The folder is new: the copy is created at its exact name, no other case to look for.
  const std::string spooled = site.File(kSpoolFolder).Resolve() + "/" + *folder + "/" + order.name;
  int fd =
      ::open(spooled.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, malldata::kOrderFileMode);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", spooled);
  platform::FileHandle copy(fd, spooled);
  if (Status written = platform::WriteAll(copy, *bytes); !written) return written.failure();
  if (Status timed =
          SetInFlightTime(site, DosPath(spooled), InFlightTimes(site, inFlight, order.name));
      !timed) {
    return timed.failure();
  }
  if (std::optional<int64_t> time = ModificationTime(DosPath(spooled))) {
    inFlight[ComparableName(order.name)].push_back(*time);
  }
  return true;
}

// Sends the copied order files of `batch` in three stages, each made durable by one sync of the
// file system before the next begins: the spooled copies, then a message attaching each, then the
// local files emptied. A failure at any point sends orders twice at worst, never loses one: a
// copy whose message was not written is removed, and only a file whose message is on disk is
// emptied.
Status SendBatch(const MallSite& site, std::vector<Outgoing>& batch, size_t listed,
                 NetmailWriter& writer, Screen& screen) {
  if (batch.empty()) return Status::Ok();
  Status status = platform::SyncFileSystems({site.File(kSpoolFolder).Resolve()});
  size_t sent = 0;
  for (; status && sent < batch.size(); ++sent) {
    const Outgoing& order = batch[sent];
    Result<int> number =
        writer.writeNetmail(order.home, SpoolName(order.folder, order.name), kPostrelPid);
    if (!number) {
      status = number.failure();
      break;
    }
    screen.Say("Writing NetMsg # " + std::to_string(*number));
    screen.Say("Sending " + malldata::StoreCodeOfFileName(order.name) + ".ORD " +
               malldata::AddressText(order.home) + CountShown(order.listed, listed));
  }
  for (size_t i = sent; i < batch.size(); ++i) RemoveSpoolFolder(site, batch[i].folder);
  if (sent == 0) return status;
  if (Status synced = writer.Sync(); !synced) return synced;
  for (size_t i = 0; i < sent; ++i) {
    if (Status emptied = platform::Truncate(batch[i].file, 0); !emptied) return emptied;
  }
  return status;
}

}  // namespace

Status SendOrders(const MallSite& site, NetmailWriter& writer, Screen& screen, Problems& problems) {
  screen.Say("Searching " + site.config.mallDirectory + " for *.ORD Orders..");
  Result<std::vector<std::string>> found = platform::ListFiles(DosPath(site.directory), "*.ORD");
  if (!found) return found.failure();
  Result<std::set<std::string>> waiting = WaitingOrderFiles(site);
  if (!waiting) return waiting.failure();
  const std::string own = site.OwnAddressText();
  InFlight inFlight = SpooledTimes(site);
  // Spool folders are named by the number of the message that attaches them, as far as no other
  // program takes a number meanwhile.
  int nextFolder = writer.nextNumber();
  const size_t batchFiles = BatchFiles();
  std::vector<Outgoing> batch;
  for (size_t listed = 0; listed < found->size(); ++listed) {
    const std::string& name = (*found)[listed];
    const std::string code = malldata::StoreCodeOfFileName(name);
    // "<node>.ORD" is a caller's cart, whatever registry file a peer may have sent for it.
    if (!malldata::IsMallStoreCode(code)) continue;
    const DosPath registryName = site.File(malldata::RegistryFileName(code));
    std::optional<std::string> registryFile = platform::FindExisting(registryName);
    if (!registryFile) continue;  // a cart file or a stray order file
    Result<malldata::RegistryRecord> registry =
        malldata::ReadRegistryFile(DosPath(*registryFile), site.scrambleKey);
    malldata::NodeAddress home;
    if (registry) home = {registry->zone, registry->net, registry->node, registry->point};
    if (!registry || !NumericAddressOf(home)) {
      problems.push_back(registryName.written() + ": " +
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
    Outgoing order{name, home, listed + 1, {}, {}, {}};
    Result<bool> copied = CopyToSpool(site, order, nextFolder, inFlight);
    if (!copied || !*copied) {
      if (!order.folder.empty()) RemoveSpoolFolder(site, order.folder);
      if (copied) continue;  // no orders in it
      // What is copied already is sent before the failure ends the step.
      (void)SendBatch(site, batch, found->size(), writer, screen);
      return copied.failure();
    }
    batch.push_back(std::move(order));
    if (batch.size() == batchFiles) {
      if (Status sent = SendBatch(site, batch, found->size(), writer, screen); !sent) return sent;
      batch.clear();
    }
  }
  return SendBatch(site, batch, found->size(), writer, screen);
}

}  // namespace postrel
