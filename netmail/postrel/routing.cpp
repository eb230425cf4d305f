#include "netmail/postrel/routing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "malldata/netfiles.h"
#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/sentnames.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/text.h"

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

// A new folder of the spool folder (on disk), named by the first free number from `start`.
Result<std::string> NewSpoolFolder(const std::string& spoolOnDisk, int start) {
  // Folder names are digits, which have no case.
  for (int number = start; number < start + 100000; ++number) {
    std::string name = std::to_string(number);
    std::string folder = spoolOnDisk + "/" + name;
    if (::mkdir(folder.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) return platform::FailureFromErrno(errno, "create folder", folder);
  }
  return Failure{platform::failure::kFileAlreadyExists, "no free spool folder"};
}

// A path with slashes for separators and upper-case letters, as DOS names compare.
std::string ComparableName(std::string_view path) {
  std::string name = platform::UpperCase(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

Status ClearSentAttachments(const Run& run) {
  Result<MessageSubjects> subjects = SubjectsOfMessages(run.site.netmail);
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

  DosPath spool = run.site.File(kSpoolFolder);
  for (const std::string& folder : SpoolFolders(spool.Resolve())) {
    DosPath folderPath = spool.Child(folder);
    Result<std::vector<std::string>> files = platform::ListFiles(folderPath, "*.*");
    if (!files) return files.failure();
    for (const std::string& file : *files) {
      if (!copiedByTosser(SpoolName(folder, file))) continue;
      run.screen.Say("Removing sent " + SpoolName(folder, file));
      if (Status deleted = platform::DeleteFile(folderPath.Child(file)); !deleted) {
        return deleted;
      }
    }
    ::rmdir(folderPath.Resolve().c_str());  // once it is empty
  }

  Result<std::vector<std::string>> archives = platform::ListFiles(run.site.Directory(), "*.ILL");
  if (!archives) return archives.failure();
  for (const std::string& archive : *archives) {
    if (!copiedByTosser(archive)) continue;
    run.screen.Say("Removing sent " + archive);
    if (Status deleted = platform::DeleteFile(run.site.File(archive)); !deleted) return deleted;
  }
  return Status::Ok();
}

namespace {

// The spooled files of the batch being sent, one "<folder>\<name>" a line in the spool folder:
// listed and made durable before the order files are moved, removed once their messages are on
// disk. A run stopped in between leaves it, and the next run moves the orders of every listed file
// that no message attaches back into the mall directory (ReturnUnattached): a spooled file no
// message names is otherwise the mailer's, which postrel never touches.
constexpr std::string_view kSendingList = "SENDING.LST";

// An order file of the batch on its way out, under the name it travels under (sentnames.h).
struct Outgoing {
  std::string name;    // in the mall directory
  std::string sentAs;  // its spooled copy's name, which it travels under (sentnames.h)
  malldata::NodeAddress home;
  size_t listed = 0;   // its place in the listing, for the count on the screen
  std::string folder;  // its spool folder
  bool moved = false;  // into the spool folder
};

// Moves the orders of `spooled` back to the local order file `name`, before any orders the door
// appended since: the local file's orders are added to the spooled file, which then takes the
// local file's place, all under the local file's lock (a door waiting for it then finds the name
// given to another file and opens that).
Status ReturnToMall(const MallSite& site, const std::string& spooled, const std::string& name) {
  Result<platform::LockedFile> local =
      platform::OpenLockedForWriting(site.File(name), malldata::kOrderFileMode, site.lockWait);
  if (!local) return local.failure();
  Result<int64_t> length = platform::FileLength(local->file);
  if (!length) return length.failure();
  if (*length > 0) {
    const int fd = ::open(spooled.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return platform::FailureFromErrno(errno, "open", spooled);
    platform::FileHandle into(fd, spooled);
    constexpr int64_t kPiece = 64 * 1024;
    for (int64_t at = 0; at < *length; at += kPiece) {
      Result<std::string> piece =
          platform::ReadAt(local->file, at, static_cast<size_t>(std::min(kPiece, *length - at)));
      if (!piece) return piece.failure();
      if (Status written = platform::WriteAll(into, *piece); !written) return written;
    }
  }
  if (::rename(spooled.c_str(), local->file.path().c_str()) != 0) {
    return platform::FailureFromErrno(errno, "move back", spooled);
  }
  return Status::Ok();
}

// The names (as ComparableName gives them, "SPOOL/<FOLDER>/<NAME>") of the spooled files the
// messages of the netmail folder attach, sent or not.
std::set<std::string> AttachedSpoolNames(const MessageSubjects& subjects) {
  std::set<std::string> names;
  const std::string spoolMark = "/" + ComparableName(kSpoolFolder) + "/";
  for (const std::set<std::string>* from : {&subjects.unsent, &subjects.sent}) {
    for (const std::string& subject : *from) {
      const std::string comparable = ComparableName(subject);
      const size_t spool = comparable.rfind(spoolMark);
      if (spool != std::string::npos) names.insert(comparable.substr(spool + 1));
    }
  }
  return names;
}

// After a run stopped between moving a batch and writing its messages: the orders of every listed
// file no message attaches go back to the mall directory, and the list goes once that is on disk.
Status ReturnUnattached(const Run& run, const std::string& spoolOnDisk) {
  const std::string list = spoolOnDisk + "/" + std::string(kSendingList);
  Result<std::string> listed = platform::ReadWholeFile(run.site.paths.Path(list));
  if (!listed) {
    if (listed.failure().code == platform::failure::kFileNotFound) return Status::Ok();
    return listed.failure();
  }
  Result<MessageSubjects> subjects = SubjectsOfMessages(run.site.netmail);
  if (!subjects) return subjects.failure();
  const std::set<std::string> attached = AttachedSpoolNames(*subjects);
  size_t start = 0;
  while (start < listed->size()) {
    size_t end = listed->find("\r\n", start);
    if (end == std::string::npos) end = listed->size();
    const std::string line = listed->substr(start, end - start);
    start = end + 2;
    const size_t slash = line.find('\\');
    if (slash == std::string::npos) continue;
    const std::string folder = line.substr(0, slash), name = line.substr(slash + 1);
    // Both were made by postrel: a folder of digits and the name an order file travels under,
    // "<code>.<tag>.ORD", whose orders go back to "<code>.ORD".
    if (folder.find_first_not_of("0123456789") != std::string::npos ||
        name.find_first_of("/\\") != std::string::npos || name.find('.') == 0 ||
        name.find('.') == std::string::npos) {
      continue;
    }
    const std::string local = name.substr(0, name.find('.')) + ".ORD";
    if (attached.count(ComparableName(SpoolName(folder, name))) > 0) continue;
    const std::string spooled = spoolOnDisk + "/" + folder + "/" + name;
    if (platform::FileExists(DosPath(spooled))) {
      run.screen.Say("Returning the unsent " + SpoolName(folder, name) + " to " + local);
      if (Status returned = ReturnToMall(run.site, spooled, local); !returned) return returned;
    }
    ::rmdir((spoolOnDisk + "/" + folder).c_str());
  }
  if (Status synced = platform::SyncFileSystems({spoolOnDisk}); !synced) return synced;
  if (::unlink(list.c_str()) != 0 && errno != ENOENT) {
    return platform::FailureFromErrno(errno, "delete", list);
  }
  return Status::Ok();
}

// Makes a spool folder for each order file of the batch (numbered from `nextFolder` on, moved
// past the folders made) and lists them all, durably, before any file is moved.
Status ListBatch(const std::string& spoolOnDisk, std::vector<Outgoing>& batch, int& nextFolder) {
  std::string list;
  for (Outgoing& order : batch) {
    Result<std::string> folder = NewSpoolFolder(spoolOnDisk, nextFolder);
    if (!folder) return folder.failure();
    order.folder = *folder;
    nextFolder = std::stoi(*folder) + 1;
    list += *folder + "\\" + order.sentAs + "\r\n";
  }
  const std::string path = spoolOnDisk + "/" + std::string(kSendingList);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", path);
  platform::FileHandle file(fd, path);
  if (Status written = platform::WriteAll(file, list); !written) return written;
  if (Status synced = platform::SyncFile(file); !synced) return synced;
  // Its name in the folder, too.
  const int folder = ::open(spoolOnDisk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return platform::FailureFromErrno(errno, "open", spoolOnDisk);
  platform::FileHandle folderHandle(folder, spoolOnDisk);
  return platform::SyncFile(folderHandle);
}

// Moves `order` by rename into its spool folder, under the name it travels under, while holding
// its lock; not moved when it holds no orders or the name no longer names the file locked (an owner
// deleted it, or the door made a new one, while the lock was awaited: the next run looks again).
// A door that opened the file before and waits for the lock then finds the name free and starts
// a new local file (platform::OpenLockedForWriting).
Status MoveToSpool(const MallSite& site, const std::string& spoolOnDisk, Outgoing& order) {
  Result<platform::FileHandle> file =
      platform::OpenExisting(site.File(order.name), platform::Access::kReadWrite);
  if (!file) return file.failure();
  Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(*file, site.lockWait);
  if (!lock) return lock.failure();
  struct stat locked {};
  struct stat named {};
  if (::fstat(file->fd(), &locked) != 0)
    return platform::FailureFromErrno(errno, "stat", file->path());
  if (locked.st_size == 0) return Status::Ok();
  if (::stat(file->path().c_str(), &named) != 0 || named.st_dev != locked.st_dev ||
      named.st_ino != locked.st_ino) {
    return Status::Ok();
  }
  const std::string spooled = spoolOnDisk + "/" + order.folder + "/" + order.sentAs;
  if (::rename(file->path().c_str(), spooled.c_str()) != 0) {
    return platform::FailureFromErrno(errno, "move into the spool", file->path());
  }
  order.moved = true;
  return Status::Ok();
}

// Sends the order files of `batch` in stages, each made durable before the next begins: their
// spool folders listed (ListBatch), the files moved into them, one sync of the file system, a
// message attaching each, a sync of the netmail folder, and only then the list removed. A
// failure at any point sends orders twice at worst, never loses one: a moved file whose message
// was not written goes back to the mall directory, now or by the next run.
Status SendBatch(const Run& run, const std::string& spoolOnDisk, std::vector<Outgoing>& batch,
                 size_t listed, int& nextFolder) {
  if (batch.empty()) return Status::Ok();
  if (Status made = EnsureFolder(run.site.paths.Path(spoolOnDisk)); !made) return made;
  if (Status made = ListBatch(spoolOnDisk, batch, nextFolder); !made) return made;
  // What is moved already is sent before a failure to move the next file ends the step.
  Status moving = Status::Ok();
  for (Outgoing& order : batch) {
    moving = MoveToSpool(run.site, spoolOnDisk, order);
    if (!moving && moving.failure().code == platform::failure::kDeviceTimeout) {
      // A door (or another program) stopped while it held the file: this store waits, the
      // others go on.
      run.problems.push_back(moving.failure().detail + "; the orders of " + order.name +
                             " wait for the next run");
      run.screen.Say(order.name + " is locked by another program; it waits for the next run");
      moving = Status::Ok();
      continue;
    }
    if (!moving) break;
  }
  Status status = platform::SyncFileSystems({spoolOnDisk});
  std::vector<bool> sent(batch.size(), false);
  for (size_t i = 0; status && i < batch.size(); ++i) {
    const Outgoing& order = batch[i];
    if (!order.moved) continue;
    Result<int> number =
        run.writer.writeNetmail(order.home, SpoolName(order.folder, order.sentAs), kPostrelPid);
    if (!number) {
      status = number.failure();
      break;
    }
    sent[i] = true;
    run.screen.Say("Writing NetMsg # " + std::to_string(*number));
    run.screen.Say("Sending " + malldata::StoreCodeOfFileName(order.name) + ".ORD " +
                   malldata::AddressText(order.home) + CountShown(order.listed, listed));
  }
  if (Status synced = run.writer.Sync(); !synced) return synced;  // the list stays for the next run
  bool returned = false;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (sent[i]) continue;
    if (batch[i].moved) {
      const std::string spooled = spoolOnDisk + "/" + batch[i].folder + "/" + batch[i].sentAs;
      if (Status back = ReturnToMall(run.site, spooled, batch[i].name); !back) return back;
      returned = true;
    }
    ::rmdir((spoolOnDisk + "/" + batch[i].folder).c_str());
  }
  if (returned) {
    if (Status synced = platform::SyncFileSystems({spoolOnDisk}); !synced) return synced;
  }
  const std::string list = spoolOnDisk + "/" + std::string(kSendingList);
  if (::unlink(list.c_str()) != 0 && status)
    return platform::FailureFromErrno(errno, "delete", list);
  return moving ? status : moving;
}

}  // namespace

Status SendOrders(const Run& run) {
  run.screen.Say("Searching " + run.site.config.mallDirectory + " for *.ORD Orders..");
  const std::string spoolOnDisk = run.site.File(kSpoolFolder).Resolve();
  if (Status back = ReturnUnattached(run, spoolOnDisk); !back) return back;
  Result<std::vector<std::string>> found = platform::ListFiles(run.site.Directory(), "*.ORD");
  if (!found) return found.failure();
  return SendOrderFiles(run, *found);
}

Status SendOrderFiles(const Run& run, const std::vector<std::string>& names) {
  const std::string own = run.site.OwnAddressText();
  Result<NumericAddress> sender = NumericAddressOf(run.site.config.address);
  if (!sender) return sender.failure();
  // A file a received append is still to be finished in is sent with the next run.
  Result<std::vector<std::string>> unfinished = UnfinishedAppendTargets(run.site);
  if (!unfinished) return unfinished.failure();
  // Spool folders are named by the number of the message that attaches them, as far as no other
  // program takes a number meanwhile.
  int nextFolder = run.writer.nextNumber();
  const std::string spoolOnDisk = run.site.File(kSpoolFolder).Resolve();
  const size_t batchFiles = BatchFiles();
  std::vector<Outgoing> batch;
  for (size_t listed = 0; listed < names.size(); ++listed) {
    const std::string& name = names[listed];
    const std::string code = malldata::StoreCodeOfFileName(name);
    // "<node>.ORD" is a caller's cart, whatever registry file a peer may have sent for it.
    if (!malldata::IsMallStoreCode(code)) continue;
    const DosPath registryName = run.site.File(malldata::RegistryFileName(code));
    std::optional<std::string> registryFile = platform::FindExisting(registryName);
    if (!registryFile) continue;  // a cart file or a stray order file
    Result<malldata::RegistryRecord> registry =
        malldata::ReadRegistryFile(DosPath(*registryFile), run.site.scrambleKey);
    malldata::NodeAddress home;
    if (registry) home = {registry->zone, registry->net, registry->node, registry->point};
    if (!registry || !NumericAddressOf(home)) {
      run.problems.push_back(registryName.written() + ": " +
                             (registry ? "the home address " + malldata::AddressText(home) +
                                             " is not a network address"
                                       : registry.failure().detail) +
                             "; the orders of " + name + " stay here");
      run.screen.Say("Cannot route " + name + " by " + malldata::RegistryFileName(code) +
                     "; it stays here");
      continue;
    }
    if (malldata::AddressText(home) == own) continue;  // the store lives here
    if (IsAppendTarget(*unfinished, run.site.File(name))) {
      run.screen.Say(name + " waits: a received file's append to it is still to be finished");
      continue;
    }
    // A name of its own for every batch: two files of one store on their way, from here or from
    // two BBSes, never meet under one name in a tosser's folder or a mailer's inbound.
    Result<uint32_t> serial = run.writer.NextSerial();
    if (!serial) return serial.failure();
    batch.push_back(
        Outgoing{name, SentOrderFileName(code, {*sender, *serial}), home, listed + 1, {}, false});
    if (batch.size() == batchFiles) {
      if (Status sent = SendBatch(run, spoolOnDisk, batch, names.size(), nextFolder); !sent) {
        return sent;
      }
      batch.clear();
    }
  }
  return SendBatch(run, spoolOnDisk, batch, names.size(), nextFolder);
}

}  // namespace postrel
