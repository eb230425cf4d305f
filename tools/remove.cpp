#include "tools/remove.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/routing.h"
#include "netmail/postrel/run.h"
#include "netmail/postrel/runlock.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace tools {

namespace {

using platform::DosPath;
using platform::Result;
using platform::Status;

// What the registry file says of the store, for the sysop to see what goes.
struct StoreIdentity {
  std::optional<std::string> home;  // an AddressText
  std::string description;
};

StoreIdentity Identify(const DosPath& mall, const std::string& code,
                       const platform::Settings& settings) {
  StoreIdentity identity;
  const DosPath registry = mall.Child(malldata::RegistryFileName(code));
  Result<malldata::RegistryRecord> record =
      malldata::ReadRegistryFile(registry, malldata::ScrambleKey(settings));
  if (!record) {
    identity.description = "no readable " + malldata::RegistryFileName(code);
    return identity;
  }
  identity.home =
      malldata::AddressText({record->zone, record->net, record->node, record->point});
  identity.description = "homed at " + *identity.home + ", " +
                         malldata::TerminalSafe(record->location) + ", owner " +
                         malldata::TerminalSafe(record->ownerName);
  return identity;
}

// Moves the order file aside into REMOVED under its lock: an order a caller appends meanwhile is
// in the file moved or starts a new one, never lost in between. The new place, or a failure.
Result<std::string> KeepAside(const DosPath& mall, const DosPath& orders) {
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(orders);
  if (!locked) return locked.failure();
  return postrel::MoveIntoFolder(DosPath(locked->file.path()), mall.Child(kRemovedFolder));
}

// Sends the orders of `name` to the store's home as postrel's outgoing orders do; an empty text
// when they went, else why not.
std::string SendToHome(const std::string& mallDirectory, const std::string& name,
                       const std::string& home, const platform::Settings& settings,
                       platform::Clock& clock, std::FILE* out) {
  Result<postrel::MallSite> loaded = postrel::LoadSite(mallDirectory, settings);
  if (!loaded) return loaded.failure().detail;
  const postrel::MallSite& site = *loaded;
  if (home == site.OwnAddressText()) return "the store is homed on this BBS";
  Result<int> first = postrel::NetmailFirstSetting(settings);
  if (!first) return first.failure().detail;
  Result<postrel::NumericAddress> origin = postrel::NumericAddressOf(site.config.address);
  if (!origin) return origin.failure().detail;
  postrel::NetmailSetup setup{site.netmail, site.config.mallDirectory, *origin, *first};
  postrel::MsgidSerials serials(site.Directory(), clock);
  postrel::NetmailWriter writer(setup, clock, serials);
  if (Status rescanned = writer.Rescan(); !rescanned) return rescanned.failure().detail;
  postrel::AnsiScreen screen(out, false);
  postrel::Problems problems;
  if (Status sent = postrel::SendOrderFiles({site, writer, clock, screen, problems}, {name});
      !sent) {
    return sent.failure().detail;
  }
  if (!problems.empty()) return problems.front();
  Result<platform::FileHandle> left =
      platform::OpenExisting(site.File(name), platform::Access::kRead);
  if (left) {
    Result<int64_t> length = platform::FileLength(*left);
    if (length && *length > 0) return "they were not sent";
  }
  return "";
}

// The store order file once the rest is gone: deleted under its lock when empty; orders placed
// while the store was being removed are kept aside.
Status FinishOrderFile(const DosPath& mall, const std::string& code, std::FILE* out) {
  const DosPath orders = mall.Child(malldata::StoreOrderFileName(code));
  if (!platform::FindExisting(orders)) return Status::Ok();
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(orders);
  if (!locked) return locked.failure();
  Result<int64_t> length = platform::FileLength(locked->file);
  if (!length) return length.failure();
  if (*length == 0) {
    if (::unlink(locked->file.path().c_str()) != 0) {
      return platform::FailureFromErrno(errno, "delete", locked->file.path());
    }
    std::fprintf(out, "Removed %s\n", malldata::StoreOrderFileName(code).c_str());
    return Status::Ok();
  }
  Result<std::string> moved =
      postrel::MoveIntoFolder(DosPath(locked->file.path()), mall.Child(kRemovedFolder));
  if (!moved) return moved.failure();
  std::fprintf(out, "Kept orders placed during the removal in %s\n", moved->c_str());
  return Status::Ok();
}

}  // namespace

int RemoveStore(const RemoveRequest& request, const platform::Settings& settings,
                platform::Clock& clock, std::FILE* out, std::FILE* err) {
  const std::string& code = request.code;
  if (!malldata::IsMallStoreCode(code)) {
    std::fprintf(err, "mallutil: \"%s\" is not a store code\n",
                 malldata::TerminalSafe(code).c_str());
    return 1;
  }
  const DosPath mall = platform::PathResolver(settings.driveRoots).Path(request.mallDirectory);
  Result<std::vector<std::string>> listed = platform::ListFiles(mall, code + ".*");
  if (!listed) {
    std::fprintf(err, "mallutil: %s\n", listed.failure().detail.c_str());
    return 1;
  }
  std::vector<std::string> files;
  for (const std::string& name : *listed) {
    const size_t dot = name.find('.');
    if (dot != std::string::npos && platform::SameDosName(name.substr(0, dot), code)) {
      files.push_back(name);
    }
  }
  if (files.empty()) {
    std::fprintf(err, "mallutil: no store %s in %s\n", code.c_str(), mall.written().c_str());
    return 1;
  }

  const StoreIdentity identity = Identify(mall, code, settings);
  const DosPath orders = mall.Child(malldata::StoreOrderFileName(code));
  size_t waiting = 0;
  if (platform::FindExisting(orders)) {
    Result<std::vector<std::string>> blocks = malldata::ReadStoreOrders(orders);
    waiting = blocks ? blocks->size() : 0;
  }
  std::string what = "store " + code + " (" + identity.description + "):";
  for (const std::string& name : files) what += " " + name;
  if (waiting > 0) what += "; " + std::to_string(waiting) + " order(s) waiting";
  if (!request.confirm(what)) {
    std::fprintf(out, "Nothing removed.\n");
    return 1;
  }

  // postrel sends and appends order files and writes netmail: not both at once.
  postrel::RunLockAttempt lock = postrel::RunLock::Acquire(request.mallDirectory);
  if (!lock.lock) {
    if (lock.heldByAnotherRun) {
      std::fprintf(err,
                   "mallutil: postrel is running on %s; nothing removed, try again when it has "
                   "finished\n",
                   mall.written().c_str());
      return 3;
    }
    std::fprintf(err, "mallutil: %s\n", lock.failure.detail.c_str());
    return 1;
  }

  std::optional<std::string> orderName = platform::FindExisting(orders);
  if (orderName && waiting > 0) {
    std::string unsent = "its home is not known";
    if (identity.home) {
      unsent = SendToHome(request.mallDirectory, DosPath(*orderName).Name(), *identity.home,
                          settings, clock, out);
    }
    if (unsent.empty()) {
      std::fprintf(out, "Sent the orders of %s to its home %s\n", code.c_str(),
                   identity.home->c_str());
    } else {
      Result<std::string> kept = KeepAside(mall, orders);
      if (!kept) {
        std::fprintf(err, "mallutil: %s; nothing removed\n", kept.failure().detail.c_str());
        return 1;
      }
      std::fprintf(out, "Kept the orders of %s in %s (not sent: %s)\n", code.c_str(),
                   kept->c_str(), malldata::TerminalSafe(unsent).c_str());
    }
  }

  for (const std::string& name : files) {
    if (platform::SameDosName(name, malldata::StoreOrderFileName(code))) continue;
    if (Status deleted = platform::DeleteFile(mall.Child(name)); !deleted) {
      std::fprintf(err, "mallutil: %s\n", deleted.failure().detail.c_str());
      return 1;
    }
    std::fprintf(out, "Removed %s\n", name.c_str());
  }
  if (Status finished = FinishOrderFile(mall, code, out); !finished) {
    std::fprintf(err, "mallutil: %s\n", finished.failure().detail.c_str());
    return 1;
  }
  return 0;
}

}  // namespace tools
