#include "netmail/postrel/receiveorders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "malldata/registry.h"
#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/orderfilecheck.h"
#include "netmail/postrel/received.h"

namespace postrel {

Status ReceiveOrders(const Run& run) {
  run.screen.Say("Searching " + run.site.config.inboundDirectory + " for Incoming Orders...");
  Result<std::vector<InboundFile>> found = ListInbound(run.site.inbound);
  if (!found) return found.failure();
  const std::vector<ReceivedFile> files = ReceivedFiles(*found, kReceivedOrders);
  // An append a stopped run noted, left for the next run since its store order file stays
  // locked, keeps the journal: no new append may begin until it is finished.
  Result<std::vector<std::string>> unfinished = UnfinishedAppendTargets(run.site);
  if (!unfinished) return unfinished.failure();
  if (!unfinished->empty() && !files.empty()) {
    run.problems.push_back(
        "the received order files wait for the next run: an append a stopped run "
        "noted is still to be finished");
    run.screen.Say("Incoming orders wait for the next run");
    return Status::Ok();
  }
  // The appended orders are on disk, with one sync for the batch, before the received files go.
  const size_t batchFiles = BatchFiles();
  AppendJournal journal(run.site);
  // Moved aside unread, or unappended, with the reason for the sysop.
  auto quarantine = [&](const ReceivedFile& file, const std::string& why,
                        const std::string& shortly) -> Status {
    Result<std::string> moved =
        MoveIntoFolder(run.site.InboundFile(file.name), run.site.File(kQuarantineFolder));
    if (!moved) return moved.failure();
    run.problems.push_back(run.site.InboundShown(file.name) + ": " + why +
                           "; nothing appended, moved to " + *moved);
    run.screen.Say("Refused " + run.site.InboundShown(file.name) + ": " + shortly);
    return Status::Ok();
  };
  for (size_t n = 0; n < files.size(); ++n) {
    const ReceivedFile& file = files[n];
    std::string code = file.code;
    const DosPath received = run.site.InboundFile(file.name);
    if (platform::IsSymbolicLink(received)) {
      // What it points at is never read: it could be any file of this machine.
      if (Status moved = quarantine(file, "a symbolic link, not an order file", "a symbolic link");
          !moved) {
        return moved;
      }
      continue;
    }
    std::optional<std::string> registry;
    // A code of digits alone would append the orders to a caller's cart file.
    if (malldata::IsMallStoreCode(code)) {
      registry = platform::FindExisting(run.site.File(malldata::RegistryFileName(code)));
    }
    if (!registry) {
      run.problems.push_back(run.site.InboundShown(file.name) + ": no store " + code +
                             " in this mall; left in the inbound folder");
      run.screen.Say("No store " + code + " here; " + run.site.InboundShown(file.name) +
                     " left in place");
      continue;
    }
    Result<platform::FileHandle> opened = OpenReceivedFile(received);
    if (!opened) {
      // Made a FIFO or a folder since it was listed: ReportWhatIsNoFile names it.
      if (opened.failure().code == platform::failure::kPathFileAccessError) continue;
      return opened.failure();
    }
    Result<OrderFileCheck> check = CheckReceivedOrders(*opened, run.site.orderLimit);
    if (!check) return check.failure();
    if (check->refusal) {
      opened->Close();
      if (Status moved = quarantine(file, *check->refusal, *check->refusal); !moved) return moved;
      continue;
    }
    // A new store order file takes the case of the store's registry file.
    code = malldata::StoreCodeOfFileName(DosPath(*registry).Name());
    run.screen.Say("Appending " + code + ".ORD" + CountShown(n + 1, files.size()));
    // Looked up again as it is written: a file the door made meanwhile is appended to.
    if (Status added = journal.Append(*opened, run.site.File(malldata::StoreOrderFileName(code)));
        !added) {
      if (added.failure().code != platform::failure::kDeviceTimeout) return added;
      // A door stopped while it held the store order file: nothing was noted or written, and the
      // received file waits in the inbound folder for the next run.
      run.problems.push_back(added.failure().detail + "; " + run.site.InboundShown(file.name) +
                             " waits in the inbound folder for the next run");
      run.screen.Say(code + ".ORD is locked by another program; " +
                     run.site.InboundShown(file.name) + " waits");
      continue;
    }
    if (journal.Waiting() == batchFiles) {
      if (Status settled = journal.Settle(); !settled) return settled;
    }
  }
  return journal.Settle();
}

void ReportWhatIsNoFile(const Run& run) {
  const std::string inbound = run.site.inbound.Resolve();
  std::vector<std::pair<std::string, std::string>> found;  // name, what it is
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(inbound, error)) {
    const std::string name = entry.path().filename();
    if (ReceivedKindOf(name) == nullptr) continue;
    const std::string path = inbound + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    std::string kind = KindOfFile(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      // A link to a file is the receiving steps' to refuse; a link to anything else is named here.
      struct stat target;
      if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) continue;
      kind += ::stat(path.c_str(), &target) == 0 ? " to " + KindOfFile(target.st_mode)
                                                 : std::string(" to nothing");
    }
    found.emplace_back(name, kind);
  }
  std::sort(found.begin(), found.end());
  for (const auto& [name, kind] : found) {
    run.problems.push_back(run.site.InboundShown(name) + ": " + kind +
                           ", not a file; left in the inbound folder, never opened");
    run.screen.Say("Cannot take " + run.site.InboundShown(name) + ": " + kind + ", not a file");
  }
}

}  // namespace postrel
