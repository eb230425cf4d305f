#include "netmail/postrel/site.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "malldata/registry.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/stranded.h"

namespace postrel {

namespace {

bool IsFolder(const DosPath& folder) {
  struct stat st;
  return ::stat(folder.Resolve().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string MallSite::InboundShown(std::string_view name) const {
  return AttachmentSubject(config.inboundDirectory, name);
}

bool MallSite::TosserHolds(std::string_view name) const {
  return !tosserCopies.written().empty() && platform::FileExists(tosserCopies.Child(name));
}

DosPath ConfiguredFolder(const platform::PathResolver& paths, const std::string& mallDirectory,
                         const std::string& path) {
  bool absolute =
      !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
  if (absolute || path.empty()) return paths.Path(path.empty() ? mallDirectory : path);
  return paths.Path(mallDirectory, path);
}

namespace {

// A failure reading `file`, in words: `pastEnd` when the file ends too soon.
Failure FileFailure(const DosPath& file, const Failure& failure, std::string_view pastEnd) {
  return Failure{failure.code,
                 file.written() + ": " +
                     (failure.code == platform::failure::kInputPastEnd ? std::string(pastEnd)
                                                                       : failure.detail)};
}

// MAIL.CFG: eight values, the address lines numbers that fit the message header.
Status LoadConfig(MallSite& site) {
  DosPath configFile = site.File(malldata::kMailConfigName);
  Result<malldata::MailConfig> config = malldata::ReadMailConfig(configFile);
  if (!config) {
    return FileFailure(configFile, config.failure(),
                       "fewer than the eight values (a comment, zone, net, node, point, mall, "
                       "netmail and inbound paths)");
  }
  site.config = std::move(*config);
  for (const std::string* line : {&site.config.address.zone, &site.config.address.net,
                                  &site.config.address.node, &site.config.address.point}) {
    if (!malldata::AddressNumber(*line)) {
      return Failure{platform::failure::kOverflow, configFile.written() + ": the address value \"" +
                                                       *line +
                                                       "\" is not a number from -32768 to 32767"};
    }
  }
  return Status::Ok();
}

// The netmail and inbound folders of MAIL.CFG and the tosser's folder of copies.
Status LoadFolders(MallSite& site, const std::string& copies) {
  const std::string configName = site.File(malldata::kMailConfigName).written();
  site.netmail = ConfiguredFolder(site.paths, site.directory, site.config.netmailDirectory);
  site.inbound = ConfiguredFolder(site.paths, site.directory, site.config.inboundDirectory);
  for (const auto& [folder, what] :
       {std::pair{&site.netmail, "netmail"}, std::pair{&site.inbound, "inbound"}}) {
    if (!IsFolder(*folder)) {
      return Failure{platform::failure::kPathNotFound, configName + ": the " + what + " folder " +
                                                           folder->written() + " does not exist"};
    }
  }
  // Received order files are appended to the mall's own and then deleted: were the inbound folder
  // the mall directory itself, every order file would be appended to itself and then lost.
  struct stat mallStat, inboundStat;
  if (::stat(site.Directory().Resolve().c_str(), &mallStat) == 0 &&
      ::stat(site.inbound.Resolve().c_str(), &inboundStat) == 0 &&
      mallStat.st_dev == inboundStat.st_dev && mallStat.st_ino == inboundStat.st_ino) {
    return Failure{platform::failure::kBadFileName,
                   configName + ": the inbound folder " + site.inbound.written() +
                       " is the mall directory; the mailer must receive into a folder of its own"};
  }
  if (!copies.empty()) {
    site.tosserCopies = ConfiguredFolder(site.paths, site.directory, copies);
    if (!IsFolder(site.tosserCopies)) {
      return Failure{
          platform::failure::kPathNotFound,
          std::string("STOREVIA_TOSSER_COPIES: the folder ") + copies + " does not exist"};
    }
  }
  return Status::Ok();
}

// node.dat: groups of four lines, each an address the message header can hold.
Status LoadNodeList(MallSite& site) {
  DosPath nodeFile = site.File(malldata::kNodeListName);
  Result<std::vector<malldata::NodeAddress>> nodes = malldata::ReadNodeList(nodeFile);
  if (!nodes) {
    return FileFailure(nodeFile, nodes.failure(),
                       "the node list ends inside a group of four lines (zone, net, node, point)");
  }
  for (const malldata::NodeAddress& node : *nodes) {
    if (!NumericAddressOf(node)) {
      return Failure{platform::failure::kOverflow,
                     nodeFile.written() + ": the address " + malldata::AddressText(node) +
                         " has a value that is not a number from -32768 to 32767"};
    }
  }
  site.nodeList = std::move(*nodes);
  return Status::Ok();
}

}  // namespace

namespace {

// A number of bytes as the size settings take it: a whole number, or of kilobytes, megabytes or
// gigabytes with K, M or G after it, from 1 byte to 1024 G; `fallback` when unset.
Result<uint64_t> ByteSizeSetting(std::string_view name, const std::string& value,
                                 uint64_t fallback) {
  if (value.empty()) return fallback;
  std::string_view text = value;
  uint64_t unit = 1;
  switch (text.back()) {
    case 'K':
    case 'k':
      unit = 1ull << 10;
      break;
    case 'M':
    case 'm':
      unit = 1ull << 20;
      break;
    case 'G':
    case 'g':
      unit = 1ull << 30;
      break;
    default:
      break;
  }
  if (unit != 1) text.remove_suffix(1);
  uint64_t number = 0;
  bool digits = !text.empty() && text.size() <= 13;
  for (char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!digits || number == 0 || number * unit > (1ull << 40)) {
    return Failure{platform::failure::kIllegalFunctionCall,
                   std::string(name) +
                       " must be a number of bytes from 1 to 1024G (K, M or G after it for kilo-, "
                       "mega- or gigabytes), not \"" +
                       value + "\""};
  }
  return number * unit;
}

}  // namespace

Result<uint64_t> ArchiveLimitSetting(const platform::Settings& settings) {
  return ByteSizeSetting("STOREVIA_ARCHIVE_LIMIT", settings.archiveLimit, kDefaultArchiveLimit);
}

Result<uint64_t> OrderLimitSetting(const platform::Settings& settings) {
  return ByteSizeSetting("STOREVIA_ORDER_LIMIT", settings.orderLimit, kDefaultOrderLimit);
}

Result<MallSite> LoadSite(const std::string& mallDirectory, const platform::Settings& settings) {
  MallSite site;
  site.paths = platform::PathResolver(settings.driveRoots);
  site.directory = mallDirectory;
  site.scrambleKey = malldata::ScrambleKey(settings);
  if (Status loaded = LoadConfig(site); !loaded) return loaded.failure();
  if (Status loaded = LoadFolders(site, settings.tosserCopies); !loaded) return loaded.failure();
  if (Status loaded = LoadNodeList(site); !loaded) return loaded.failure();
  Result<uint64_t> limit = ArchiveLimitSetting(settings);
  if (!limit) return limit.failure();
  site.archiveLimit = *limit;
  Result<int> lockSeconds = platform::LockSecondsSetting(settings);
  if (!lockSeconds) return lockSeconds.failure();
  site.lockWait.limitSeconds = *lockSeconds;
  Result<uint64_t> orderLimit = OrderLimitSetting(settings);
  if (!orderLimit) return orderLimit.failure();
  site.orderLimit = *orderLimit;
  Result<int64_t> wait = OrderWaitLimitSetting(settings);
  if (!wait) return wait.failure();
  site.orderWaitLimit = *wait;
  return site;
}

std::optional<int64_t> ModificationTime(const DosPath& file) {
  std::optional<std::string> found = platform::FindExisting(file);
  struct stat st;
  if (!found || ::stat(found->c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtime);
}

size_t BatchFiles() {
  constexpr size_t kMost = 1000;
  struct rlimit limit;
  size_t open = 2 * kMost;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    open = static_cast<size_t>(limit.rlim_cur);
  }
  return std::clamp(open / 2, size_t{16}, kMost);
}

Status SyncExisting(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  return platform::SyncFile(*file);
}

Status EnsureFolder(const DosPath& folder) {
  std::string onDisk = folder.Resolve();
  if (::mkdir(onDisk.c_str(), 0755) == 0 || errno == EEXIST) return Status::Ok();
  return platform::FailureFromErrno(errno, "create folder", onDisk);
}

Result<std::string> MoveIntoFolder(const DosPath& file, const DosPath& folder) {
  if (Status made = EnsureFolder(folder); !made) return made.failure();
  std::string name = file.Name();
  DosPath target = folder.Child(name);
  for (int n = 1; platform::FindExisting(target); ++n) {
    target = folder.Child(name + "." + std::to_string(n));
  }
  if (platform::RenameFile(file, target)) return target.Resolve();
  // Another file system: a copy, streamed by the system whatever the size, with the file's own
  // permissions; a symbolic link is copied as the link it is, what it points at never read.
  const std::string source = file.Resolve();
  const std::string moved = target.Resolve();
  std::error_code error;
  if (platform::IsSymbolicLink(file)) {
    std::filesystem::copy_symlink(source, moved, error);
  } else {
    std::filesystem::copy_file(source, moved, std::filesystem::copy_options::none, error);
  }
  if (error) return platform::FailureFromErrno(error.value(), "copy", file.written());
  if (Status deleted = platform::DeleteFile(file); !deleted) return deleted.failure();
  return moved;
}

}  // namespace postrel
